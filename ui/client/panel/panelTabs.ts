// Which side-panel tabs a conversation offers, and which one shows. Pure, so
// the fallbacks (a unified conversation, a missing agent, a target change) test as rows.

export type PanelTarget =
  | { kind: "dm"; sessionId: string; agentId?: string | null }
  | { kind: "channel"; channelId: string; threadId: string }
  | { kind: "unified"; agentId: string };

export type PanelTabKey = "files" | "context" | "heartbeat" | "notified" | "home" | "processes" | `host:${string}`;

/** The one builder of host tab keys. */
export const hostTabKey = (key: string): `host:${string}` => `host:${key}`;

/** The thread the panel's context and pulse belong to: the session or the thread, none for unified. */
export function threadIdOf(target: PanelTarget): string | null {
  if (target.kind === "dm") return target.sessionId;
  if (target.kind === "channel") return target.threadId;
  return null;
}

export function agentIdOf(target: PanelTarget): string | null {
  return target.kind === "channel" ? null : (target.agentId ?? null);
}

export function panelTabs(target: PanelTarget, options: { processesExist: boolean; processesOpen: boolean; hostKeys: string[] }): PanelTabKey[] {
  const tabs: PanelTabKey[] = [];
  if (target.kind !== "unified") tabs.push("files", "context", "heartbeat");
  if (target.kind === "channel") tabs.push("notified");
  else tabs.push("home");
  if (options.processesExist || options.processesOpen) tabs.push("processes");
  return [...tabs, ...options.hostKeys.map(hostTabKey)];
}

export const defaultTab = (target: PanelTarget): PanelTabKey => (target.kind === "unified" ? "home" : "files");

/**
 * The tab to show for a wanted one. A tab the target does not offer falls back to the
 * default; "home" needs an agent; "processes" returns to the default when the target changes.
 */
export function shownTab(target: PanelTarget, wanted: PanelTabKey, options: { targetChanged: boolean; hostKeys: string[] }): PanelTabKey {
  if (wanted === "processes" && options.targetChanged) return defaultTab(target);
  if (wanted === "home" && agentIdOf(target) === null) return target.kind === "unified" ? "home" : "files";
  const offered = panelTabs(target, { processesExist: true, processesOpen: true, hostKeys: options.hostKeys });
  return offered.includes(wanted) ? wanted : defaultTab(target);
}

export const isHostTabKey = (key: PanelTabKey): key is `host:${string}` => key.startsWith("host:");

/**
 * The tab the whole panel shows. A host pane tab (canvas) that was chosen and is still
 * offered wins; otherwise the conversation's details when there is a conversation (its
 * own tabs and the host's detail tabs); otherwise the host's first pane tab; null when
 * there is nothing at all to show.
 */
export function panelView(
  target: PanelTarget | null,
  wanted: PanelTabKey | null,
  options: { paneKeys: readonly string[]; detailKeys: string[]; targetChanged: boolean },
): PanelTabKey | null {
  const paneTabs = options.paneKeys.map(hostTabKey);
  if (wanted !== null && (paneTabs as PanelTabKey[]).includes(wanted)) return wanted;
  if (target) return shownTab(target, wanted ?? defaultTab(target), { targetChanged: options.targetChanged, hostKeys: options.detailKeys });
  return paneTabs[0] ?? null;
}
