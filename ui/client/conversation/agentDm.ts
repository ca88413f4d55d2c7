/** Two agents talking to each other, as the list gives the conversation. */
export interface AgentDmTarget {
  sessionId: string;
  title?: string | null;
  agents: readonly { id: string; name: string }[];
}

export interface AgentDmView {
  title: string;
  subtitleKey: string;
  /** Both agents may be mentioned. */
  mentionable: readonly string[];
  attachments: false;
}

/** The conversation between two agents: its own title, else the two names. */
export function agentDmView(target: AgentDmTarget): AgentDmView {
  return {
    title: target.title || target.agents.map((agent) => agent.name).join(" ↔ "),
    subtitleKey: "conversation.betweenAgents",
    mentionable: target.agents.map((agent) => agent.id),
    attachments: false,
  };
}

/** Between agents the person writes only while no turn streams. */
export function agentDmMaySend(text: string, streaming: boolean): boolean {
  return text.trim() !== "" && !streaming;
}
