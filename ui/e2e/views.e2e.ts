import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import type { ShellTarget } from "../client/shell/shellTargets";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

// One flow per main-pane view, each view drawn through the shell's registry against the
// stand-in server.

const site = useStandInSite({ tokenDelayMs: 5 });

async function openView(target: ShellTarget): Promise<Page> {
  const page = await site.browser.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/views.html?target=${encodeURIComponent(JSON.stringify(target))}`);
  await page.waitForSelector('.shell-target[data-history-loaded="true"]', { timeout: 15000 });
  return page;
}

const text = (page: Page, selector: string) => page.locator(selector).first().innerText();

async function write(page: Page, message: string) {
  await page.fill(".shell-composer__input", message);
  await page.click(".shell-composer__send");
}

const reply = (words: string[]) => [
  { type: "content_start" },
  ...words.map((content) => ({ type: "content_delta", content })),
  { type: "complete", metadata: {}, delay_ms: 300 },
];

async function shows(page: Page, wanted: string) {
  await page.waitForFunction((words) => document.querySelector(".shell-feed")?.textContent?.includes(words), wanted, { timeout: 10000 });
}

test("an agent's all-messages conversation takes a message and streams the answer of the session it went to", async () => {
  await site.server.controls.turn({ session_id: "session-trip", chunks: reply(["The fado ", "starts at nine."]) });
  const page = await openView({ kind: "unified", agentId: "agent-ovra", title: "Ovra", subtitle: "All messages" });
  expect(await text(page, ".shell-conversation__title")).toBe("Ovra");
  expect(await text(page, ".shell-conversation__subtitle")).toBe("All messages");
  await shows(page, "hold a table for the fado night");
  await write(page, "When does the fado start?");
  await shows(page, "The fado starts at nine.");
  await page.close();
});

test("a channel thread posts into the thread and streams the agent's reply", async () => {
  await site.server.controls.turn({ session_id: "thread-plan", chunks: reply(["Launch on ", "the 12th."]) });
  const page = await openView({ kind: "channel", channelId: "channel-launch", threadId: "thread-plan", title: "Launch plan" });
  await shows(page, "The press kit is ready");
  await write(page, "When do we launch?");
  await shows(page, "Launch on the 12th.");
  // The post is the thread's own, stored under it.
  const stored = async () =>
    (await (await fetch(`${site.server.origin}/api/channels/channel-launch/threads/thread-plan/messages?limit=2`, { headers: { "X-API-Key": DEMO_API_KEY } })).json()).messages.map(
      (message: { content: string }) => message.content,
    );
  await expect.poll(stored, { timeout: 5000 }).toEqual(["When do we launch?", "Launch on the 12th."]);
  await page.close();
});

test("two agents' conversation is titled by both names and shows what each said", async () => {
  const page = await openView({ kind: "agent_dm", sessionId: "session-agents", agentA: "agent-ovra", agentB: "agent-scout", title: "" });
  expect(await text(page, ".shell-conversation__title")).toBe("Ovra ↔ Scout");
  expect(await text(page, ".shell-conversation__subtitle")).toBe("Between agents — they can't see you until you speak");
  await shows(page, "which venues are still free");
  await shows(page, "the riverside hall is booked");
  // Each row carries the name of the agent that wrote it.
  expect(await page.locator(".shell-feed .shell-row__name").allTextContents()).toEqual(["Ovra", "Scout"]);
  await page.close();
});

test("a work session names its agent, steers the work and links the conversation it reported back to", async () => {
  await site.server.controls.turn({ session_id: "work-survey", chunks: reply(["Adding the ", "river hall."]) });
  const page = await openView({ kind: "work", sessionId: "work-survey", title: "" });
  await page.waitForFunction(() => document.querySelector(".shell-conversation__subtitle")?.textContent === "Scout · work session");
  expect(await text(page, ".shell-conversation__title")).toBe("Survey the launch venues");
  await write(page, "Add the river hall.");
  await shows(page, "Adding the river hall.");
  await page.click("text=Reported back to Lisbon trip");
  expect(await page.getAttribute("#views-harness", "data-opened")).toBe("session-trip");
  await page.close();
});
