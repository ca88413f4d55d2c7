import type { ConnectSurface, SignInProvider } from "./pendingConnect";

/** The catalog keys that explain one step: its title, lead, what agents can do and never do. */
export interface StepTexts {
  title: string;
  lead: string;
  can: string[];
  never: string;
}

export function stepTexts(toolkit: string, surface: ConnectSurface, withCalendar = false): StepTexts {
  const calendarSurface = surface === "calendar" || surface === "team_calendar";
  if (toolkit === "googledrive") return { title: "connect.title.drive", lead: "connect.lead.drive", can: ["connect.can.files", "connect.can.edit"], never: "connect.never.files" };
  if (toolkit === "one_drive") return { title: "connect.title.oneDrive", lead: "connect.lead.oneDrive", can: ["connect.can.sites", "connect.can.sheets"], never: "connect.never.files" };
  const calendarCan = ["connect.can.calendar", "connect.can.add", "connect.can.change"];
  if (toolkit === "googlecalendar") return { title: "connect.calendar.google", lead: "connect.lead.calendar", can: calendarCan, never: "connect.never.calendar" };
  if (toolkit === "outlook" && calendarSurface) return { title: "connect.title.outlookCalendar", lead: "connect.lead.outlookCalendar", can: calendarCan, never: "connect.never.calendar" };
  const mailCan = ["connect.can.read", "connect.can.draft", "connect.can.send"];
  if (toolkit === "outlook") {
    return {
      title: "connect.title.outlook",
      lead: withCalendar ? "connect.lead.both" : "connect.lead.outlook",
      can: withCalendar ? [...mailCan, "connect.can.events"] : mailCan,
      never: "connect.never.email",
    };
  }
  return { title: "connect.title.gmail", lead: "connect.lead.gmail", can: mailCan, never: "connect.never.email" };
}

export function providerName(provider: SignInProvider): string {
  return provider === "google" ? "Google" : "Microsoft";
}

const REMINDERS: Record<string, string> = {
  googlecalendar: "connect.remind.google.calendar",
  googledrive: "connect.remind.google.drive",
  gmail: "connect.remind.google.gmail",
};

export function reminderKey(provider: SignInProvider, toolkit: string): string {
  return provider === "microsoft" ? "connect.remind.microsoft" : (REMINDERS[toolkit] ?? "connect.remind.google.gmail");
}
