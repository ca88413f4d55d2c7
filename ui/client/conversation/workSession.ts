import { AllowanceRefusedError } from "../api/errors";
import type { Message } from "./types";

/** The work session's record and transcript are read again this often. */
export const WORK_SESSION_REFRESH_MS = 15000;

type Translate = (key: string, values?: Record<string, string>) => string;

export interface WorkSessionRead {
  sessionFailed: boolean;
  historyFailed: boolean;
  historyEmpty: boolean;
  /** The name of the agent doing the work, when known. */
  agentName: string | null;
}

/** The line under the work session's title. */
export function workSessionSubtitle(read: WorkSessionRead, t: Translate): string {
  if (read.sessionFailed) return t("conversation.ws.loadFailed");
  if (read.historyFailed && read.historyEmpty) return t("conversation.ws.transcriptFailed");
  if (read.agentName) return t("conversation.ws.subtitle", { name: read.agentName });
  return t("conversation.ws.title");
}

export type WorkRowAuthor =
  | { kind: "agent"; agentId: string | null }
  | { kind: "you" }
  | { kind: "steeringAgent"; agentId: string }
  | { kind: "assignment"; from: string | null }
  | { kind: "system" };

/**
 * Who a transcript row is from: replies are the working agent's (or the
 * row's own author); a steer is the person's, or the agent's that sent it;
 * the first row, when nothing older exists, is the assignment; any other user
 * row is the system's.
 */
export function workRowAuthor(
  row: Message,
  first: boolean,
  hasOlder: boolean,
  session: { agentId: string | null; delegatedBy: string | null },
): WorkRowAuthor {
  if (row.role === "assistant") return { kind: "agent", agentId: row.author_agent_id ?? session.agentId };
  if (row.metadata?.source === "steer") {
    const from = row.metadata.from_agent;
    return typeof from === "string" && from ? { kind: "steeringAgent", agentId: from } : { kind: "you" };
  }
  if (first && !hasOlder) return { kind: "assignment", from: session.delegatedBy };
  return { kind: "system" };
}

export type SteerPlan = { kind: "ignore" } | { kind: "busy"; note: string } | { kind: "send"; text: string };

/** Writing in a work session steers it, but never while a turn is in flight. */
export function planSteer(text: string, streaming: boolean, t: Translate): SteerPlan {
  if (text.trim() === "") return { kind: "ignore" };
  if (streaming) return { kind: "busy", note: t("conversation.ws.steerBusy") };
  return { kind: "send", text };
}

/**
 * What a failed steer means: a refusal the server stored still counts as
 * sent; anything else gives the text back with the reason.
 */
export function steerFailure(error: unknown, t: Translate): { sent: true } | { sent: false; message: string } {
  if (error instanceof AllowanceRefusedError) {
    return error.stored ? { sent: true } : { sent: false, message: error.message || t("conversation.ws.steerFailed") };
  }
  return { sent: false, message: t("conversation.ws.steerFailed") };
}
