import type { ExampleCall } from "./replyExamples";

// Example replies of the team calendar operations (see replyExamples.ts for the form).

const base = "/teams/team-crew/agents/team-agent-harbor/calendar";
const mine = "/me/team-calendars";
const calendar = { id: "", name: "", color: "", share: "", read_only: true, audience: "", new: true };
// Rules are null until first set; their fields are the manager's own, so any object passes.
const rules = null;
const service = { id: "", name: "", duration_min: 1, price: null, "note?": "", offered_by: "", bookable: true };
const done = { ok: true };

export const TEAM_CALENDAR_EXAMPLES: Record<string, ExampleCall> = {
  "teamCalendar.get": {
    method: "GET",
    path: base,
    example: {
      people: [{ tc_connection_id: "", signer: "", name: "", provider: "", address: "", connected_at: "", status: "", calendars: [calendar], rules }],
      requests: [{ id: "", user_id: "", name: "", state: "", created_at: "", expires_at: "" }],
      members: [{ id: "", name: "" }],
      services: [service],
      server_timezone: "",
      notify_channel: { name: "" },
      problems: [null],
    },
  },
  "teamCalendar.ask": { method: "POST", path: `${base}/requests`, body: { member_id: "user-marta", note: "" }, example: { id: "", state: "", expires_at: "" } },
  "teamCalendar.cancelRequest": { method: "DELETE", path: `${base}/requests/tcreq-none`, status: 404, example: { detail: "" } },
  "teamCalendar.setAudience": {
    method: "PUT",
    path: `${base}/calendars/tc-ana-harbor/cal-ana-work/audience`,
    body: { audience: "team" },
    example: done,
  },
  "teamCalendar.putServices": {
    method: "PUT",
    path: `${base}/services`,
    body: { services: [{ id: "5e2a91c0", name: "Consultation", duration_min: 60, price: null, offered_by: "", bookable: true }] },
    example: { services: [service] },
  },
  "teamCalendar.putRules": {
    method: "PUT",
    path: `${base}/rules/user-marta`,
    body: { hours: { mon: [["09:00", "13:00"]] } },
    example: { rules: {} },
  },
  "teamCalendar.remove": { method: "DELETE", path: `${base}/connections/tc-marta-harbor`, example: done },
  "teamCalendar.remind": { method: "POST", path: `${base}/connections/tc-marta-harbor/remind`, example: done },
  "teamCalendar.seen": { method: "POST", path: `${base}/connections/tc-marta-harbor/seen`, example: done },
  "teamCalendar.mine": {
    method: "GET",
    path: mine,
    example: {
      connections: [
        {
          tc_connection_id: "",
          team_id: "",
          team_name: "",
          agent_id: "",
          agent_name: "",
          manager_name: "",
          provider: "",
          address: "",
          status: "",
          calendars: [calendar],
          services: [{ name: "", duration_min: 1 }],
          rules,
        },
      ],
    },
  },
  "teamCalendar.request": {
    method: "GET",
    path: `${mine}/requests/tcreq-atlas`,
    example: { id: "", state: "", expires_at: "", team_id: "", agent_id: "", agent_name: "", manager_name: "", team_name: "", note: "" },
  },
  "teamCalendar.decline": { method: "POST", path: `${mine}/requests/tcreq-atlas/decline`, example: done },
  "teamCalendar.startSignIn": {
    method: "POST",
    path: `${mine}/sign-in/start`,
    body: { team_id: "team-crew", agent_id: "team-agent-atlas", provider: "google" },
    example: { attempt_id: "", redirect_url: "" },
  },
  "teamCalendar.checkSignIn": {
    method: "POST",
    path: `${mine}/sign-in/tc-attempt-none/check`,
    body: { team_id: "team-crew", agent_id: "team-agent-atlas" },
    status: 404,
    example: { detail: "" },
  },
  "teamCalendar.setShare": { method: "PUT", path: `${mine}/tc-ana-harbor/share`, body: { shares: { "cal-ana-home": "busy" } }, example: { calendars: [calendar] } },
  "teamCalendar.disconnect": { method: "DELETE", path: `${mine}/tc-none`, status: 404, example: { detail: "" } },
};
