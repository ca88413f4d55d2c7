/**
 * Where a notice in the inbox leads. Pure: the shell runs the action (opening a
 * target, dismissing, looking up a connection), so every branch tests as a row.
 */
export interface InboxNotice {
  session_id?: string | null;
  notice_kind?: string | null;
  notice_key?: string | null;
  team_id?: string | null;
  thread_title?: string | null;
}

export type NoticeAction =
  | { kind: "team_notice"; teamId: string; sessionId: string; dismissAfterOpen: true }
  | { kind: "scheduled_send"; actionId: string; title: string | null }
  | { kind: "team_calendar_request"; teamId: string; agentId: string; requestId: string }
  | { kind: "team_calendar_signer"; teamId: string; agentId: string; dismiss: boolean }
  | { kind: "team_calendar"; teamId: string; agentId: string; dismiss: boolean }
  | { kind: "connection_reconnect"; match: { provider: "google" | "microsoft"; address: string } | { connectionId: string } }
  | { kind: "dismiss"; thenOpen: { settingsToolServer: string } | { sessionId: string } | null };

// A calendar notice that asks the person to act stays in the inbox until they have.
const KEPT_CALENDAR_KINDS = new Set(["reconnect", "needs_reconnect", "unbookable"]);

export function routeNotice(notice: InboxNotice): NoticeAction {
  const key = notice.notice_key ?? "";
  if (notice.notice_kind === "team_notice" && notice.team_id && notice.session_id) {
    return { kind: "team_notice", teamId: notice.team_id, sessionId: notice.session_id, dismissAfterOpen: true };
  }
  if (key.startsWith("chat_scheduled_send:") && key.length > "chat_scheduled_send:".length) {
    return { kind: "scheduled_send", actionId: key.slice("chat_scheduled_send:".length), title: notice.thread_title || null };
  }
  const parts = key.split(":");
  if (parts.length === 4 && parts[0] === "team_calendar_request") {
    return { kind: "team_calendar_request", teamId: parts[1]!, agentId: parts[2]!, requestId: parts[3]! };
  }
  if (parts.length === 5 && (parts[0] === "team_calendar_signer" || parts[0] === "team_calendar")) {
    return { kind: parts[0], teamId: parts[1]!, agentId: parts[2]!, dismiss: !KEPT_CALENDAR_KINDS.has(parts[4]!) };
  }
  if (key.startsWith("connection_reconnect:")) {
    const rest = key.slice("connection_reconnect:".length);
    for (const provider of ["google", "microsoft"] as const) {
      if (rest.startsWith(provider + ":")) {
        return { kind: "connection_reconnect", match: { provider, address: rest.slice(provider.length + 1) } };
      }
    }
    if (rest !== "") return { kind: "connection_reconnect", match: { connectionId: rest } };
  }
  const toolServer = /^mcp_[^:]+:(.+)$/.exec(key);
  if (toolServer) return { kind: "dismiss", thenOpen: { settingsToolServer: toolServer[1]! } };
  return { kind: "dismiss", thenOpen: notice.session_id ? { sessionId: notice.session_id } : null };
}
