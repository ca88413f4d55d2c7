export interface TeamCalendarTeam {
  id: string;
  name: string;
}

export interface TeamCalendarAgent {
  id: string;
  name: string;
}

export interface TeamCalendarViewProps {
  team: TeamCalendarTeam;
  agent: TeamCalendarAgent;
  /** Called whenever the view learns whether it has problems or newly shared calendars. */
  onAttention?: (attention: boolean) => void;
}

/** The agent's manager's Calendar tab of the team agent settings. */
export function TeamCalendarView({ agent }: TeamCalendarViewProps) {
  return <div className="team-calendar" data-agent={agent.id} />;
}
