/** Where a draft belongs: one conversation of one kind. */
export type DraftScope =
  | { kind: "dm"; sessionId: string }
  | { kind: "unified"; agentId: string }
  | { kind: "agent_dm"; sessionId: string }
  | { kind: "channel"; channelId: string; threadId: string }
  | { kind: "work"; sessionId: string }
  | { kind: "team"; teamId: string; channelId: string; threadId: string };

/** The one builder of draft keys: a typo in a key would silently lose a draft. */
export function draftKey(scope: DraftScope): string {
  switch (scope.kind) {
    case "dm":
      return `dm:${scope.sessionId}`;
    case "unified":
      return `unified:${scope.agentId}`;
    case "agent_dm":
      return JSON.stringify(["agent", scope.sessionId]);
    case "channel":
      return JSON.stringify(["channel", scope.channelId, scope.threadId]);
    case "work":
      return JSON.stringify(["work", scope.sessionId]);
    case "team":
      return JSON.stringify(["team", scope.teamId, scope.channelId, scope.threadId]);
  }
}
