// The rail's selection: which list the list pane shows. The main pane's content is the
// target (shellTargets.ts); the two move separately, so an agent's unified conversation
// can open while the rail still shows the section the person was in.

export type StudioKey = "workflows" | "improvements" | "settings";

export type ShellSection =
  | { kind: "inbox" }
  | { kind: "direct" }
  | { kind: "work" }
  | { kind: "channels" }
  | { kind: "channel"; channelId: string }
  | { kind: "agents" }
  | { kind: "agent"; agentId: string }
  | { kind: "team_agent"; teamId: string; agentId: string }
  | { kind: "team_channels"; teamId: string }
  | { kind: "team_channel"; teamId: string; channelId: string }
  | { kind: "studio"; key: StudioKey };

/** One text per section, so a rail entry can say whether it is the selected one. */
export function sectionKey(section: ShellSection): string {
  switch (section.kind) {
    case "channel":
      return `channel:${section.channelId}`;
    case "agent":
      return `agent:${section.agentId}`;
    case "team_agent":
      return `team_agent:${section.teamId}:${section.agentId}`;
    case "team_channels":
      return `team_channels:${section.teamId}`;
    case "team_channel":
      return `team_channel:${section.teamId}:${section.channelId}`;
    case "studio":
      return `studio:${section.key}`;
    default:
      return section.kind;
  }
}
