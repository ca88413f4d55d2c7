export { TeamCalendarView } from "./TeamCalendarView";
export type { TeamCalendarViewProps, TeamCalendarTeam, TeamCalendarAgent } from "./TeamCalendarView";
