// The settings dialog's tabs: which exist, in what order, who sees them, and which one
// the dialog opens on.

export const SETTINGS_TAB_STORAGE_KEY = "ovra_settings_tab";
const HOST_PREFIX = "host:";

export type BuiltInTab =
  | "language"
  | "teams"
  | "models"
  | "voice"
  | "services"
  | "background"
  | "notifications"
  | "diagnostics"
  | "email"
  | "whatsapp"
  | "calendar"
  | "credentials"
  | "connected"
  | "usage"
  | "people";

type Shown = "always" | "admin" | "whatsapp" | "usage";

const BUILT_IN: readonly (readonly [BuiltInTab, Shown])[] = [
  ["language", "always"],
  ["teams", "always"],
  ["models", "always"],
  ["voice", "always"],
  ["services", "always"],
  ["background", "admin"],
  ["notifications", "always"],
  ["diagnostics", "always"],
  ["email", "always"],
  ["whatsapp", "whatsapp"],
  ["calendar", "always"],
  ["credentials", "always"],
  ["connected", "always"],
  ["usage", "usage"],
  ["people", "admin"],
];

/** The one builder of a host tab's id, so the nav and the memory never disagree. */
export function hostTabKey(id: string): string {
  return HOST_PREFIX + id;
}

export interface TabAudience {
  hostTabIds: readonly string[];
  isAdmin: boolean;
  whatsappEnabled: boolean;
  usageEnabled: boolean;
}

/** The tabs this person sees, host tabs first, in the dialog's order. */
export function visibleTabs({ hostTabIds, isAdmin, whatsappEnabled, usageEnabled }: TabAudience): string[] {
  const shown = (rule: Shown) =>
    rule === "always" || (rule === "admin" && isAdmin) || (rule === "whatsapp" && whatsappEnabled) || (rule === "usage" && usageEnabled);
  return [...hostTabIds.map(hostTabKey), ...BUILT_IN.filter(([, rule]) => shown(rule)).map(([id]) => id)];
}

export interface OpeningRequest {
  /** The tab of a pending settings target ("email", "calendar", "connected"). */
  targetTab?: string | null;
  /** A tool server to show on the connected-apps tab. */
  pendingSystem?: string | null;
  pendingTab?: string | null;
  remembered?: string | null;
}

/**
 * The tab the dialog opens on; the first that applies wins. A remembered tab is taken
 * only when this person can see it now: a tab remembered from an administrator's
 * session never opens for someone who is not one, and a host tab that is gone falls
 * back like any other. Tabs whose availability is still being asked (WhatsApp, usage)
 * count as visible, since they belong to everyone who has them.
 */
export function openingTab(request: OpeningRequest, audience: TabAudience): string {
  if (request.targetTab) return request.targetTab;
  if (request.pendingSystem) return "connected";
  if (request.pendingTab) return request.pendingTab;
  const remembered = request.remembered;
  if (remembered && visibleTabs({ ...audience, whatsappEnabled: true, usageEnabled: true }).includes(remembered)) return remembered;
  const firstHost = audience.hostTabIds[0];
  return firstHost !== undefined ? hostTabKey(firstHost) : "models";
}

export function readRememberedTab(): string | null {
  try {
    return sessionStorage.getItem(SETTINGS_TAB_STORAGE_KEY);
  } catch {
    return null;
  }
}

export function rememberTab(tab: string): void {
  try {
    sessionStorage.setItem(SETTINGS_TAB_STORAGE_KEY, tab);
  } catch {
    // Storage may be full or refused; the dialog simply opens on its default next time.
  }
}
