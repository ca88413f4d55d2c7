// The seam through which a host on this computer (the desktop app) extends the shell.
// Every member is optional: in a plain browser there is no host at all.
import type { ReactNode } from "react";
import type { ShownIdentity } from "./shellTargets";

export type HostEvent =
  | { kind: "open"; target: { agentId: string } | { sessionId: string } }
  | { kind: "pane"; tab: string; action: "open" | "close" | "toggle" };

export interface HostTab {
  key: string;
  label: string;
  render: () => ReactNode;
  /** Shows the tab's "Something new" dot. */
  marked?: boolean;
}

export interface HostApprovalItem {
  id: string;
  sessionId: string | null;
  agentName: string;
  summary: string;
  detail?: string;
  tag: string;
  canAlways: boolean;
}

export interface ShellHost {
  landing?: { agentId: string } | { sessionId: string };
  subscribe?: (listener: (event: HostEvent) => void) => () => void;
  onShown?: (identity: ShownIdentity) => void;
  conversationStrip?: (identity: ShownIdentity) => ReactNode;
  heldElsewhere?: (identity: ShownIdentity) => { label: string; actionLabel?: string; onAction?: () => void } | null;
  /** The host's own questions; an answer may report, as text, why it did not go through. */
  approvals?: { items: readonly HostApprovalItem[]; answer: (id: string, choice: string) => Promise<{ ok: boolean; error?: string } | void> | void };
  railFooter?: ReactNode;
  onNewFolder?: (agentId?: string) => void;
  paneTabs?: readonly HostTab[];
  onPane?: (key: string | null) => void;
  detailsTabs?: (identity: ShownIdentity) => readonly HostTab[];
  settingsTabs?: readonly { id: string; label: string; render: () => ReactNode }[];
}
