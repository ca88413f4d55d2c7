import { workRowAuthor } from "../conversation/workSession";
import type { Message } from "../conversation/types";
import type { FeedAuthor, FeedRow } from "../feed/types";
import type { TranslateFunction } from "../i18n/types";

export interface WorkTranscript {
  messages: readonly Message[];
  hasOlder: boolean;
  agentId: string | null;
  delegatedBy: string | null;
  agentById: (id: string) => FeedAuthor | null;
  /** The working agent, for replies whose author is unknown. */
  agent: FeedAuthor;
  t: TranslateFunction;
}

/**
 * A work session's rows with the names its transcript calls for: replies are the agent's,
 * a steer is the person's (or the agent's that sent it), the first row is the assignment
 * and any other row the system's. Nothing of a work session is read aloud.
 */
export function workTranscriptRows(rows: readonly FeedRow[], work: WorkTranscript): FeedRow[] {
  const { t } = work;
  const first = work.messages[0];
  const named = (id: string) => work.agentById(id) ?? { id, name: t("common.brand"), avatar: null };
  return rows.map((row) => {
    const message = row.id === null ? undefined : work.messages.find((candidate) => candidate.id === row.id);
    if (!message || row.aside || row.boundary) return { ...row, speakable: false };
    const who = workRowAuthor(message, message === first, work.hasOlder, { agentId: work.agentId, delegatedBy: work.delegatedBy });
    const plain = (name: string): FeedAuthor => ({ id: null, name, avatar: null });
    switch (who.kind) {
      case "agent":
        return { ...row, speakable: false, self: false, author: who.agentId ? named(who.agentId) : work.agent };
      case "you":
        return { ...row, speakable: false, self: true, author: plain(t("conversation.author.you")) };
      case "steeringAgent":
        return { ...row, speakable: false, self: false, author: named(who.agentId) };
      case "assignment":
        return {
          ...row,
          speakable: false,
          self: false,
          author: plain(who.from ? t("conversation.author.assignmentFrom", { name: named(who.from).name }) : t("conversation.author.assignment")),
        };
      case "system":
        return { ...row, speakable: false, self: false, author: plain(t("conversation.author.system")) };
    }
  });
}
