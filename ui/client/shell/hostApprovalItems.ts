// The host's own questions (the desktop's native approvals) as rows of the inline
// approval bar: all of them in the work section, those of one session in its conversation.
import type { HostApprovalItem as BarHostItem } from "../approvals/InlineApprovalBar";
import type { ShellHost } from "./shellHost";

export const hostBarItems = (host: ShellHost | undefined, sessionId: string | null): BarHostItem[] =>
  (host?.approvals?.items ?? [])
    .filter((item) => sessionId === null || item.sessionId === sessionId)
    .map((item) => ({
      id: item.id,
      summary: item.summary,
      tag: item.tag,
      agent: item.agentName,
      ...(item.detail !== undefined ? { detail: item.detail } : {}),
      alwaysOffered: item.canAlways,
      answer: async (choice) => {
        const result = await host?.approvals?.answer(item.id, choice);
        return result && result.ok === false ? { error: result.error ?? "" } : undefined;
      },
    }));
