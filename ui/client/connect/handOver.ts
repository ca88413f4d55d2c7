/**
 * What one screen hands to the connected-apps, calendar and email tabs: a tool system
 * to show, a sign-in to reconnect, or a tab to open. Each is one value kept for the
 * page, read once: the settings dialog opens on it and the tab that needs it takes it.
 */

export type HandOverTab = "email" | "calendar" | "connected";

/** A sign-in to reconnect, on the tab that reconnects its toolkit. */
export interface PendingSettingsTarget {
  tab: HandOverTab;
  connectionId: string;
  provider: string;
}

let pendingSystem: string | null = null;
let pendingTarget: PendingSettingsTarget | null = null;
let pendingTab: string | null = null;

export function setPendingSystem(serverId: string | null): void {
  pendingSystem = serverId;
}

/** The tool system to open on the Connected apps tab, once. */
export function takePendingSystem(): string | null {
  const taken = pendingSystem;
  pendingSystem = null;
  return taken;
}

export function peekPendingSystem(): string | null {
  return pendingSystem;
}

export function setPendingSettingsTarget(target: PendingSettingsTarget | null): void {
  pendingTarget = target;
}

export function peekPendingSettingsTarget(): PendingSettingsTarget | null {
  return pendingTarget;
}

/** The reconnect target, only for the tab it names; taking it clears it. */
export function takePendingSettingsTarget(tab: HandOverTab): PendingSettingsTarget | null {
  if (pendingTarget?.tab !== tab) return null;
  const taken = pendingTarget;
  pendingTarget = null;
  return taken;
}

export function setPendingSettingsTab(tab: string | null): void {
  pendingTab = tab;
}

export function peekPendingSettingsTab(): string | null {
  return pendingTab;
}

/** The dialog has opened on it: a pending tab asks only once. */
export function clearPendingSettingsTab(): void {
  pendingTab = null;
}

/** The dialog closed: a reconnect it was opened for no longer waits. */
export function clearPendingSettingsTarget(): void {
  pendingTarget = null;
}

export const ACCOUNT_MADE_EVENT = "ovra:account-made";

/**
 * An account was made by a sign-in that finished after its screen was left: the tab
 * named reloads its list when it is showing.
 */
export function announceAccountMade(tab: "email" | "calendar", target: EventTarget = window): void {
  target.dispatchEvent(new CustomEvent(ACCOUNT_MADE_EVENT, { detail: tab }));
}

/** Calls `reload` whenever an account is announced for `tab`; answers the unsubscribe. */
export function onAccountMade(tab: "email" | "calendar", reload: () => void, target: EventTarget = window): () => void {
  const listener = (event: Event) => {
    if ((event as CustomEvent<unknown>).detail === tab) reload();
  };
  target.addEventListener(ACCOUNT_MADE_EVENT, listener);
  return () => target.removeEventListener(ACCOUNT_MADE_EVENT, listener);
}
