import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

const site = useStandInSite({ tokenDelayMs: 5 });

async function openShell(): Promise<Page> {
  const page = await site.browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  return page;
}

const bridge = (type: string, payload: Record<string, unknown>) => site.server.controls.call("POST", "/bridge", { type, payload });
const seconds = () => Math.floor(Date.now() / 1000);

test("the Work section's live view takes the snapshot, moves with the events and lights the hand-over line", async () => {
  const page = await openShell();
  await page.click('.shell-rail__entry[data-section="work"]');
  await page.waitForSelector('.live-ship[data-session="session-build"]');
  await page.waitForSelector('.live-ship[data-session="work-survey"] .live-ship__station[data-origin="session-trip"]');

  // An event for a session nobody knew adds a ship; one that removes a session drops it.
  const now = seconds();
  await bridge("bridge_event", {
    member: { session_id: "session-log", agent_id: "agent-ovra", state: "tool", tool_name: "calendar_lookup", last_active: now, state_started_at: now, turn_count: 1, kind: "dm", title: "Daily log" },
    event: { ts: now, kind: "tool_start", session_id: "session-log", detail: { tool_name: "calendar_lookup" } },
  });
  await page.waitForSelector('.live-ship[data-session="session-log"] >> text=calendar_lookup');
  await page.waitForSelector('.live-log__line >> text=Ovra → calendar_lookup');
  await bridge("bridge_event", { removed: "session-build" });
  await page.waitForSelector('.live-ship[data-session="session-build"]', { state: "detached" });
  expect(await page.getAttribute('.live-ship[data-session="session-log"]', "data-slot")).not.toBeNull();

  // On the org chart Scout's work, handed over by Ovra, its boss there, lights their line.
  await page.click('.live-header__switch [data-view="org"]');
  await page.waitForSelector('.live-org__line[data-line="agent-scout"][data-state="lit"]');
  expect(await page.getAttribute('.live-org__line[data-line="agent-forge"]', "data-state")).toBe("idle");
  await page.close();
});

test("dragging a tray chip onto You and saving writes the chart and the view in one settings update", async () => {
  await site.server.controls.reply({ operation: "getSettings", status: 200, body: { language: "en", instance_language: "en", mission_control_org_chart: "", mission_control_view: "starmap" } });
  const page = await openShell();
  await page.click('.shell-rail__entry[data-section="work"]');
  await page.click('.live-header__switch [data-view="create"]');
  await page.dragAndDrop('.live-editor__chip[data-chip="agent-scout"]', '.live-editor__root[data-seat="you"]');
  await page.waitForSelector('.live-editor__seat[data-seat="agent-scout"]');
  await site.server.controls.call("POST", "/received/clear");
  await page.click('[data-save-chart="true"]');
  await page.waitForSelector('.live[data-view="org"]');
  const { requests } = await site.server.controls.received();
  const updates = requests.filter((request) => request.operation === "updateSettings");
  expect(updates).toHaveLength(1);
  const body = updates[0]!.body as Record<string, string>;
  expect(body.mission_control_view).toBe("org");
  expect(JSON.parse(body.mission_control_org_chart!)).toEqual({ v: 1, seats: { "agent-scout": { reports_to: null, title: "" } } });
  await page.close();
});

test("a post in a team thread appears, says whom it woke and whom it missed, and adds the missed agent", async () => {
  const page = await openShell();
  await page.click('.shell-rail__entry[data-team-channels="team-crew"]');
  await page.click('.shell-row[data-row="team-channel:team-channel-deck"]');
  await page.click('.shell-row[data-row="team-thread-rota"]');
  await page.waitForSelector('.team-view[data-team-thread="team-thread-rota"] .team-row');
  await page.fill(".shell-composer__input", "@Harbor @Atlas who covers Sunday?");
  await page.click(".shell-composer__send");
  await page.waitForSelector(".team-note--woke >> text=Asked Harbor — they'll answer here shortly.");
  await page.waitForSelector(".team-note--missed >> text=Atlas isn't in this channel, so your message didn't reach Atlas.");
  await page.waitForSelector(".team-row >> text=who covers Sunday?");
  await page.click(".team-note--missed >> text=Add Atlas");
  await page.waitForSelector(".team-note--missed >> text=Atlas is in this channel now. Mention Atlas again to ask.");
  // Added to the channel as it was, not written over it.
  const channel = await fetch(`${site.server.origin}/api/teams/team-crew/channels/team-channel-deck`, { headers: { "X-API-Key": DEMO_API_KEY } }).then((response) => response.json());
  expect(channel.members).toEqual(["team-agent-harbor", "team-agent-quill", "team-agent-atlas"]);
  // Harbor's answer comes with the next read, and the woken note goes.
  await page.waitForSelector(".team-row >> text=Harbor here: on it.", { timeout: 10000 });
  await page.waitForSelector(".team-note--woke", { state: "detached" });
  await page.close();
});

test("a team agent's list opens its agent-wide memory, a topic's source and a read-only conversation", async () => {
  const page = await openShell();
  await page.click('.shell-rail__agent[data-team-agent="team-agent-harbor"]');
  await page.waitForSelector('.team-agent-list .shell-row[data-row="team-session-lucia"] >> text=Outside contact');
  await page.click('.shell-row[data-row="agent-wide:team-agent-harbor"]');
  await page.waitForSelector(".team-view[data-agent-wide] >> text=Harbor · Agent-wide memory");
  await page.click('.team-topic[data-topic="tone"] .team-topic__title');
  await page.waitForSelector('.team-topic[data-topic="tone"] >> text=Warm and brief.');
  // The owner manages the agent: an edit is shown trimmed at once.
  await page.click('.team-topic[data-topic="tone"] >> text=Edit');
  await page.fill('.team-topic[data-topic="tone"] textarea', "  Warm, brief and kind.  ");
  await page.click('.team-topic[data-topic="tone"] button[type="submit"]');
  await page.waitForSelector('.team-topic[data-topic="tone"] .team-topic__text');
  expect(await page.textContent('.team-topic[data-topic="tone"] .team-topic__text p')).toBe("Warm, brief and kind.");
  await page.click('.team-topic[data-topic="opening-hours"] >> text=From a conversation with a contact');
  await page.waitForSelector('.team-view[data-team-session="team-session-lucia"] >> text=Where Harbor learned it · Read-only');
  await page.click('.team-view[data-team-session="team-session-lucia"] button[aria-label="Back"]');
  await page.click('.shell-row[data-row="team-session-ana"]');
  await page.waitForSelector('.team-view[data-team-session="team-session-ana"] >> text=Orders grew by');
  expect(await page.locator(".team-view .shell-composer__input").count()).toBe(0);
  await page.close();
});
