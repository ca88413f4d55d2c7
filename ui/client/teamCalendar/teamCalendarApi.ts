import { apiClient, type ApiClient } from "../api/apiClient";

/** The team calendar group of the REST client; tests hand in a recording one. */
export type TeamCalendarApi = ApiClient["teamCalendar"];

export const defaultTeamCalendarApi: TeamCalendarApi = apiClient.teamCalendar;
