import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { expect, test } from "vitest";
import { recordingServer } from "../../testing/recordingServer";
import { TeamAgentTab } from "./TeamAgentTab";

const SETTINGS = {
  name: "Harbor",
  avatar: "",
  purpose: "Answers customers.",
  system_prompt: "",
  models: [{ model: "claude-sonnet" }],
  heartbeat: { enabled: true, every_minutes: 60, timezone: "UTC", prompt: "" },
  notify_channel_id: "ch-deck",
  notify_channels: [{ id: "ch-deck", name: "deck" }],
  shared_models: ["claude-sonnet"],
};

test("Save sends only what changed since loading: nothing at first, then the trimmed name and the new channel", async () => {
  const calls = recordingServer({ "PATCH /teams/t1/agents/a1/settings": (call: { body: unknown }) => ({ ...SETTINGS, ...(call.body as object) }), "GET /providers": { providers: [] } });
  render(<TeamAgentTab teamId="t1" agentId="a1" settings={SETTINGS} isManager onSaved={() => undefined} />);
  const save = screen.getByRole("button", { name: "Save" });
  fireEvent.click(save);
  await screen.findByRole("status");
  fireEvent.change(screen.getByRole("textbox", { name: "Name" }), { target: { value: "  Harbor Bay " } });
  fireEvent.change(screen.getByRole("combobox", { name: /Hand-off notices/ }), { target: { value: "" } });
  fireEvent.click(save);
  await waitFor(() => expect(calls.filter((call) => call.method === "PATCH")).toHaveLength(2));
  expect(calls.filter((call) => call.method === "PATCH").map((call) => call.body)).toEqual([{}, { name: "Harbor Bay", notify_channel_id: "" }]);
});

test("off hours without an end are refused before anything is sent", async () => {
  const calls = recordingServer({ "GET /providers": { providers: [] } });
  render(<TeamAgentTab teamId="t1" agentId="a1" settings={{ ...SETTINGS, heartbeat: { ...SETTINGS.heartbeat, quiet_hours: { start: "22:00", end: "" } } }} isManager={false} onSaved={() => undefined} />);
  fireEvent.click(screen.getByRole("button", { name: "Save" }));
  await waitFor(() => expect(screen.getAllByRole("alert").map((alert) => alert.textContent)).toContain("Off hours need both a start and an end time."));
  expect(calls.filter((call) => call.method === "PATCH")).toEqual([]);
});
