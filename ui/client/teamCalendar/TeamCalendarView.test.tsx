import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, test } from "vitest";
import { useStandInServer } from "../../tools/ovra-server/testing/standInServer";
import { ServicesEditor } from "./ServicesEditor";
import { SharedTeamCalendars } from "./SharedTeamCalendars";
import { TeamCalendarRequestPage } from "./TeamCalendarRequestPage";
import { TeamCalendarView } from "./TeamCalendarView";

// The team calendar screens against the stand-in server, which records every request.
const stand = useStandInServer({ clientTransport: true });

const team = { id: "team-crew", name: "Crew" };
const harbor = { id: "team-agent-harbor", name: "Harbor" };
const base = "/api/teams/team-crew/agents/team-agent-harbor/calendar";

beforeEach(() => sessionStorage.clear());

const writes = async () =>
  (await stand.server.controls.received()).requests
    // Marking newly shared calendars as seen is no change of the settings.
    .filter((request) => request.method !== "GET" && request.operation?.startsWith("teamCalendar.") && request.operation !== "teamCalendar.seen")
    .map((request) => request.operation);

const person = (fields: Record<string, unknown>) => ({
  tc_connection_id: "tc-x",
  signer: "user-x",
  name: "Marta Gil",
  provider: "microsoft",
  address: "marta@example.org",
  connected_at: "2026-01-02T10:00:00.000Z",
  status: "active",
  calendars: [{ id: "cal-x", name: "Studio", color: "", share: "shared", read_only: false, audience: "team", new: false }],
  rules: null,
  ...fields,
});

async function showView(people: unknown[]) {
  await stand.server.controls.reply({
    operation: "teamCalendar.get",
    status: 200,
    body: { people, requests: [], members: [], services: [], server_timezone: "UTC", notify_channel: null, problems: [] },
  });
  render(<TeamCalendarView team={team} agent={harbor} />);
  return within(await screen.findByRole("article", { name: String((people[0] as { name: string }).name) }));
}

describe("opening a calendar to customers", () => {
  test("writes a person's default rules first, then the audience", async () => {
    render(<TeamCalendarView team={team} agent={harbor} />);
    const marta = within(await screen.findByRole("article", { name: "Marta Gil" }));
    fireEvent.click(marta.getByRole("radio", { name: "Customers too" }));
    await waitFor(async () => expect(await writes()).toContain("teamCalendar.setAudience"));
    const sent = (await stand.server.controls.received()).requests.filter((request) => request.method === "PUT");
    expect(sent.map((request) => request.path)).toEqual([`${base}/rules/user-marta`, `${base}/calendars/tc-marta-harbor/cal-marta-studio/audience`]);
    expect(sent[0]!.body).toMatchObject({ bookable_calendar_id: null, gap_min: 15, hours: { mon: [["09:00", "18:00"]], sat: [] } });
    // The view reloads, now with Marta's booking rules.
    expect(await screen.findByRole("region", { name: "Booking with Marta Gil" })).toBeTruthy();
  });

  test("is refused for hours that end before they start, and nothing is written", async () => {
    const marta = await showView([person({ rules: { hours: { mon: [["18:00", "09:00"]] } } })]);
    fireEvent.click(marta.getByRole("radio", { name: "Customers too" }));
    expect(await marta.findByRole("alert")).toHaveProperty("textContent", "Monday: 6:00 PM–9:00 AM ends before it starts.");
    expect(await writes()).toEqual([]);
  });
});

test("hours that fail the check are never sent, and the next valid change is", async () => {
  render(<TeamCalendarView team={team} agent={harbor} />);
  const rules = within(await screen.findByRole("region", { name: "Booking with Ana Rivera" }));
  const to = rules.getByLabelText("Ana Rivera: To");
  fireEvent.change(to, { target: { value: "8:00" } });
  fireEvent.blur(to);
  expect(await rules.findByRole("alert")).toHaveProperty("textContent", "Monday: 9:00 AM–8:00 AM ends before it starts.");
  fireEvent.change(to, { target: { value: "25:99" } });
  fireEvent.blur(to);
  expect(await rules.findByText("Monday: fill in both times.")).toBeTruthy();
  expect(await writes()).toEqual([]);
  fireEvent.change(to, { target: { value: "13:30" } });
  fireEvent.blur(to);
  await waitFor(async () => expect(await writes()).toEqual(["teamCalendar.putRules"]));
  const sent = (await stand.server.controls.received()).requests.find((request) => request.operation === "teamCalendar.putRules");
  expect((sent!.body as { hours: Record<string, unknown> }).hours.tue).toEqual([["09:00", "13:30"]]);
});

test("adding hours after a range ending at 23:30 gives 23:30 to 23:59", async () => {
  const marta = await showView([
    person({ calendars: [{ id: "cal-x", name: "Studio", color: "", share: "shared", read_only: false, audience: "customers", new: false }], rules: { hours: { mon: [["20:00", "23:30"]], tue: [["09:00", "10:00"]] } } }),
  ]);
  fireEvent.click(marta.getByRole("button", { name: "Monday: + Add hours" }));
  expect((marta.getByLabelText("Monday from 2") as HTMLInputElement).value).toBe("23:30");
  expect((marta.getByLabelText("Monday to 2") as HTMLInputElement).value).toBe("23:59");
  await waitFor(async () => expect(await writes()).toEqual(["teamCalendar.putRules"]));
});

test.each(["<img src=x onerror=alert(1)>", "**x**"])("a person named %s is shown as text", async (name) => {
  const shown = await showView([person({ name })]);
  expect(document.querySelector(".team-calendar img, .team-calendar strong strong")).toBeNull();
  expect(shown.getAllByText(name, { exact: false }).length).toBeGreaterThan(0);
});

describe("signing out of a calendar after a request", () => {
  beforeEach(async () => {
    // Answered, signed in, and nothing chosen yet: the share picker opens at once.
    await stand.server.controls.reply({
      operation: "teamCalendar.request",
      status: 200,
      body: { id: "tcreq-atlas", state: "answered", expires_at: "2099-01-01T00:00:00Z", team_id: "team-crew", agent_id: "team-agent-atlas", agent_name: "Atlas", manager_name: "Marta Gil", team_name: "Crew", note: "" },
    });
    await stand.server.controls.reply({
      operation: "teamCalendar.mine",
      status: 200,
      body: {
        connections: [
          {
            tc_connection_id: "tc-ana-atlas",
            team_id: "team-crew",
            team_name: "Crew",
            agent_id: "team-agent-atlas",
            agent_name: "Atlas",
            manager_name: "Marta Gil",
            provider: "google",
            address: "ana@example.org",
            status: "active",
            calendars: [{ id: "cal-1", name: "Ana Rivera", color: "", share: "off", read_only: false, audience: "team", new: false }],
            services: [],
            rules: null,
          },
        ],
      },
    });
  });

  test("a failed disconnect shows its failure with a retry, never that nothing was shared", async () => {
    await stand.server.controls.reply({ operation: "teamCalendar.disconnect", status: 500, body: { detail: "down" }, times: 1 });
    await stand.server.controls.reply({ operation: "teamCalendar.disconnect", status: 200, body: { ok: true } });
    render(<TeamCalendarRequestPage requestId="tcreq-atlas" />);
    fireEvent.click(await screen.findByRole("button", { name: "Cancel and sign out" }));
    expect(await screen.findByText("Couldn’t save. Try again.")).toBeTruthy();
    expect(screen.queryByText(/You signed out/)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText("You signed out. Nothing was shared, and Marta Gil can ask again.")).toBeTruthy();
  });
});

test("a calendar shared with customers says what they can book and by whose rules", async () => {
  render(<SharedTeamCalendars />);
  const card = within(await screen.findByRole("article", { name: "Harbor · Crew" }));
  expect(
    card.getByText(
      "Consultation (1 hour) and Follow-up (30 minutes), Mon–Fri 9:00 AM–2:00 PM, Mexico City time; customers can cancel or move their own up to 24 hours before. Set by Ana Rivera.",
    ),
  ).toBeTruthy();
});

test("disconnecting a shared calendar that fails keeps it listed with a retry", async () => {
  await stand.server.controls.reply({ operation: "teamCalendar.disconnect", status: 500, body: { detail: "down" }, times: 1 });
  render(<SharedTeamCalendars />);
  const card = within(await screen.findByRole("article", { name: "Harbor · Crew" }));
  fireEvent.click(card.getByRole("button", { name: "Disconnect from Harbor…" }));
  fireEvent.click(card.getByRole("button", { name: "Disconnect" }));
  expect(await card.findByRole("alert")).toHaveProperty("textContent", "Couldn’t save. Try again.");
  fireEvent.click(card.getByRole("button", { name: "Try again" }));
  await waitFor(() => expect(screen.queryByRole("article", { name: "Harbor · Crew" })).toBeNull());
});

test("rule changes made while a write is answered slowly are sent one at a time, only the latest after it", async () => {
  await stand.server.controls.reply({ operation: "teamCalendar.putRules", hold: true, times: 1 });
  render(<TeamCalendarView team={team} agent={harbor} />);
  const rules = within(await screen.findByRole("region", { name: "Booking with Ana Rivera" }));
  const gap = rules.getByLabelText("Gap between sessions");
  fireEvent.change(gap, { target: { value: "30" } });
  await waitFor(async () => expect(await stand.server.controls.held()).toHaveLength(1));
  fireEvent.change(gap, { target: { value: "45" } });
  fireEvent.change(gap, { target: { value: "60" } });
  // The form keeps the latest choice while the first write is still out.
  expect((gap as HTMLSelectElement).value).toBe("60");
  await stand.server.controls.release();
  const gaps = async () =>
    (await stand.server.controls.received()).requests.filter((request) => request.operation === "teamCalendar.putRules").map((request) => (request.body as { gap_min: number }).gap_min);
  await waitFor(async () => expect(await gaps()).toEqual([30, 60]));
  await waitFor(() => expect((rules.getByLabelText("Gap between sessions") as HTMLSelectElement).value).toBe("60"));
});

test.each([
  [503, "Service unavailable", "Team calendars aren’t available on this Ovra."],
  [500, "Upstream answered 503 for room 503", "Couldn’t load the calendars. Your settings are kept."],
])("a load answered %i (%s) shows %s", async (status, detail, shown) => {
  await stand.server.controls.reply({ operation: "teamCalendar.get", status, body: { detail } });
  render(<TeamCalendarView team={team} agent={harbor} />);
  expect(await screen.findByText(shown)).toBeTruthy();
});

test("a customer calendar of someone without rules shows the defaults and keeps what is typed", async () => {
  const marta = await showView([
    person({ calendars: [{ id: "cal-x", name: "Studio", color: "", share: "shared", read_only: false, audience: "customers", new: false }] }),
  ]);
  const from = marta.getByLabelText("Marta Gil: From") as HTMLInputElement;
  expect(from.value).toBe("09:00");
  fireEvent.change(from, { target: { value: "10:" } });
  expect((marta.getByLabelText("Marta Gil: From") as HTMLInputElement).value).toBe("10:");
});

test("asking again after a decline sends the chosen teammate and the trimmed note, then returns", async () => {
  await stand.server.controls.reply({
    operation: "teamCalendar.get",
    status: 200,
    times: 1,
    body: {
      people: [],
      requests: [{ id: "tcreq-old", user_id: "user-marta", name: "Marta Gil", state: "declined", created_at: "2026-01-01T00:00:00Z", expires_at: "2026-01-08T00:00:00Z" }],
      members: [{ id: "user-marta", name: "Marta Gil" }],
      services: [],
      server_timezone: "UTC",
      notify_channel: null,
      problems: [],
    },
  });
  render(<TeamCalendarView team={team} agent={harbor} />);
  await screen.findByText("Marta Gil declined your request");
  fireEvent.click(screen.getByRole("button", { name: "Ask again" }));
  expect((screen.getByRole("radio", { name: "Marta Gil" }) as HTMLInputElement).checked).toBe(true);
  fireEvent.change(screen.getByRole("textbox"), { target: { value: "  For the Saturday fittings.  " } });
  fireEvent.click(screen.getByRole("button", { name: "Send request to Marta Gil" }));
  await screen.findByRole("article", { name: "Marta Gil" });
  const asked = (await stand.server.controls.received()).requests.filter((request) => request.operation === "teamCalendar.ask");
  expect(asked.map((request) => request.body)).toEqual([{ member_id: "user-marta", note: "For the Saturday fittings." }]);
});

test("services named alike are refused unsent, and a valid change writes them all trimmed", async () => {
  render(<TeamCalendarView team={team} agent={harbor} />);
  const second = await screen.findByLabelText("Name of service 2");
  fireEvent.change(second, { target: { value: "consultatión" } });
  fireEvent.blur(second);
  expect(await screen.findByText("Two services have the same name.")).toBeTruthy();
  expect(await writes()).toEqual([]);
  fireEvent.change(second, { target: { value: "  Fitting " } });
  fireEvent.blur(second);
  await waitFor(async () => expect(await writes()).toEqual(["teamCalendar.putServices"]));
  const sent = (await stand.server.controls.received()).requests.find((request) => request.operation === "teamCalendar.putServices");
  expect((sent!.body as { services: { name: string }[] }).services.map((service) => service.name)).toEqual(["Consultation", "Fitting"]);
});

// Two services as the view reads them.
const read = () => [
  { id: "s1", name: "Consultation", duration_min: 60, price: null, offered_by: "", bookable: true },
  { id: "s2", name: "Fitting", duration_min: 30, price: null, offered_by: "", bookable: true },
];

test("a service name half typed survives the view being read again, and goes out with the next write", async () => {
  const saved: string[][] = [];
  const save = async (services: { name: string }[]) => {
    saved.push(services.map((service) => service.name));
    return null;
  };
  const editor = (services: ReturnType<typeof read>) => <ServicesEditor services={services} agentName="Harbor" offerers={[]} save={save} />;
  const { rerender } = render(editor(read()));
  fireEvent.change(screen.getByLabelText("Name of service 2"), { target: { value: "Fitting and hem" } });
  // Another change finished meanwhile, and the view was read again.
  rerender(editor(read()));
  expect((screen.getByLabelText("Name of service 2") as HTMLInputElement).value).toBe("Fitting and hem");
  fireEvent.blur(screen.getByLabelText("Name of service 2"));
  await waitFor(() => expect(saved).toEqual([["Consultation", "Fitting and hem"]]));
  // Once written, what is read again is shown as read.
  rerender(editor([read()[0]!, { ...read()[1]!, name: "Fitting, hem" }]));
  expect((screen.getByLabelText("Name of service 2") as HTMLInputElement).value).toBe("Fitting, hem");
});

test("a service name the check refuses survives the view being read again", async () => {
  const save = async () => null;
  const editor = (services: ReturnType<typeof read>) => <ServicesEditor services={services} agentName="Harbor" offerers={[]} save={save} />;
  const { rerender } = render(editor(read()));
  fireEvent.change(screen.getByLabelText("Name of service 2"), { target: { value: "consultation" } });
  fireEvent.blur(screen.getByLabelText("Name of service 2"));
  expect(await screen.findByText("Two services have the same name.")).toBeTruthy();
  rerender(editor(read()));
  expect((screen.getByLabelText("Name of service 2") as HTMLInputElement).value).toBe("consultation");
});

test("leaving a service's fields without typing writes nothing, and what is typed goes out once", async () => {
  const saved: (string | null)[][] = [];
  const save = async (services: { price: string | null }[]) => {
    saved.push(services.map((service) => service.price));
    return null;
  };
  const services = [{ id: "s1", name: "Consultation", duration_min: 60, price: null, offered_by: "", bookable: true }];
  render(<ServicesEditor services={services} agentName="Harbor" offerers={[]} save={save} />);
  const price = screen.getByLabelText("Price of Consultation");
  for (const field of [screen.getByLabelText("Name of service 1"), price]) {
    fireEvent.focus(field);
    fireEvent.blur(field);
  }
  expect(saved).toEqual([]);
  fireEvent.change(price, { target: { value: "$300" } });
  fireEvent.blur(price);
  fireEvent.blur(price);
  await waitFor(() => expect(saved).toEqual([["$300"]]));
});

test("a sign-in under way when the request page is shown again is picked up where it was", async () => {
  const { apiClient } = await import("../api/apiClient");
  const { storePendingConnect, sessionStore } = await import("../connect/pendingConnect");
  const started = await apiClient.teamCalendar.startSignIn({ team_id: "team-crew", agent_id: "team-agent-atlas", provider: "google", request_id: "tcreq-atlas" });
  storePendingConnect(sessionStore(), {
    attemptId: started.attempt_id,
    redirectUrl: started.redirect_url,
    provider: "google",
    toolkit: "googlecalendar",
    replaces: null,
    surface: "team_calendar",
    done: [],
    startedAt: Date.now(),
    team_id: "team-crew",
    agent_id: "team-agent-atlas",
    request_id: "tcreq-atlas",
  });
  render(<TeamCalendarRequestPage requestId="tcreq-atlas" />);
  expect(await screen.findByRole("heading", { name: "Connect Google Calendar for Atlas" })).toBeTruthy();
  expect(await screen.findByRole("heading", { name: "Which calendars may Atlas use?" }, { timeout: 8000 })).toBeTruthy();
}, 15000);
