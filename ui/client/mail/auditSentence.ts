import type { TranslateFunction } from "../i18n/types";

export interface MailAuditEntry {
  id: string;
  agent_id: string;
  op: string;
  allowed: boolean;
  detail?: { folder?: string; subject?: string; query?: string; to?: string[]; reason?: string; error?: string } | null;
  ts: string;
}

export interface AuditAgent {
  id: string;
  name: string;
}

const KNOWN_OPERATIONS = new Set(["list_messages", "get_message", "get_attachment", "search", "create_draft", "send"]);

/** An operation name the server may add later, safe to show as it is. */
const OPERATION_NAME = /^[a-z][a-z0-9_]{0,63}$/;

const SUBJECT_LENGTH = 40;

// The server's refusal reasons, matched whole, each with the sentence that says what to check.
const REFUSALS: [RegExp, string][] = [
  [/^(?:no permission|no '(?:read|draft|send)' permission|grant '(?:read|draft|send)' missing)$/, "mail.permission"],
  [/^Daily send limit reached \(\d+\/day\) for this agent on this account\.$/, "mail.dailyLimit"],
  [/^Recipient domain '.*' is not in this grant's allowlist\.$/, "mail.blockedDomain"],
  [/^No valid recipient address\.$/, "mail.invalidRecipient"],
  [/^not account owner$/, "mail.ownerOnly"],
  [/^invalid arguments$/, "mail.invalid"],
];

function agentName(agentId: string, agents: readonly AuditAgent[], homeAgentId: string | undefined, t: TranslateFunction): string {
  const listed = agents.find((agent) => agent.id === agentId);
  if (listed) return listed.name;
  if (agentId === homeAgentId) return t("common.brand");
  return agentId;
}

/**
 * One line of a mailbox's activity as a sentence: what the agent did, or what it
 * could not do and what to check. Values from the server are only ever filled into
 * the sentence's placeholders, never read as part of the catalog's text.
 */
export function auditSentence(
  entry: MailAuditEntry,
  agents: readonly AuditAgent[],
  homeAgentId: string | undefined,
  t: TranslateFunction,
): { text: string; refused: boolean } {
  const detail = entry.detail ?? {};
  const values = {
    folder: detail.folder || "INBOX",
    subject: [...(detail.subject ?? "")].slice(0, SUBJECT_LENGTH).join(""),
    query: detail.query ?? "",
    to: (detail.to ?? []).join(", "),
  };
  const agent = agentName(entry.agent_id, agents, homeAgentId, t);
  const known = KNOWN_OPERATIONS.has(entry.op);
  const named = !known && OPERATION_NAME.test(entry.op);
  const phrase = (form: "audit" | "action") =>
    known ? t(`mail.${form}.${entry.op}`, values) : named ? entry.op : t(`mail.${form}.other`);
  if (entry.allowed && !detail.error) return { text: `${agent} ${phrase("audit")}`, refused: false };
  const action = phrase("action");
  if (entry.allowed) return { text: t("mail.providerFailure", { agent, action }), refused: false };
  const reason = detail.reason ?? "";
  const key = REFUSALS.find(([pattern]) => pattern.test(reason))?.[1] ?? "mail.denied";
  return { text: t(key, { agent, action }), refused: true };
}
