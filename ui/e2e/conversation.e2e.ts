import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

const site = useStandInSite({ tokenDelayMs: 5 });

const SESSION = "session-trip";

async function openConversation(): Promise<Page> {
  const page = await site.browser.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/conversation.html?session=${SESSION}`);
  await page.waitForSelector('#conversation[data-connected="true"][data-history-loaded="true"]', { timeout: 10000 });
  return page;
}

async function write(page: Page, text: string): Promise<void> {
  await page.fill("#draft", text);
  await page.click("#send");
}

const historyReads = async () =>
  (await site.server.controls.received()).requests.filter((request) => request.operation === "getMessages").length;

test("a reply streams into the open conversation, then takes its stored place", async () => {
  await site.server.controls.turn({
    session_id: SESSION,
    chunks: [
      { type: "content_start" },
      { type: "content_delta", content: "Lisbon " },
      { type: "content_delta", content: "in May is lovely." },
      { type: "complete", metadata: {}, delay_ms: 1500 },
    ],
  });
  const page = await openConversation();
  await write(page, "Is Lisbon nice in May?");
  await page.waitForFunction(
    () => document.querySelector("#streaming")?.textContent === "Lisbon in May is lovely." &&
      document.querySelector("#conversation")?.getAttribute("data-streaming") === "true",
    undefined,
    { timeout: 10000 },
  );
  await page.waitForSelector('#conversation[data-streaming="false"]', { timeout: 10000 });
  await page.waitForFunction(() => document.querySelector("#messages li:last-child")?.textContent === "Lisbon in May is lovely.");
  const rows = await page.locator("#messages li").evaluateAll((items) =>
    items.slice(-2).map((item) => [item.getAttribute("data-role"), item.getAttribute("data-id") !== "", item.textContent]),
  );
  expect(rows).toEqual([
    ["user", true, "Is Lisbon nice in May?"],
    ["assistant", true, "Lisbon in May is lovely."],
  ]);
  const frames = (await site.server.controls.received()).frames.map((frame) => frame.message as { type?: string; payload?: Record<string, unknown> });
  expect(frames.find((frame) => frame.type === "send_message")?.payload).toMatchObject({
    session_id: SESSION,
    prompt: "Is Lisbon nice in May?",
    stream: true,
  });
  await page.close();
});

test("dropping the socket mid-turn removes the half turn and reloads the history", async () => {
  await site.server.controls.turn({
    session_id: SESSION,
    chunks: [
      { type: "content_start" },
      { type: "content_delta", content: "Half a" },
      { type: "content_delta", content: " turn" },
      { type: "content_delta", content: " never comes", delay_ms: 800 },
    ],
    drop_after: 3,
  });
  const page = await openConversation();
  const readsBefore = await historyReads();
  await write(page, "Tell me everything");
  await page.waitForFunction(() => document.querySelector("#streaming")?.textContent === "Half a turn", undefined, {
    timeout: 10000,
  });
  await page.waitForSelector('#conversation[data-connected="false"]', { timeout: 5000 });
  await page.waitForSelector('#conversation[data-connected="true"][data-streaming="false"]', { timeout: 10000 });
  await page.waitForFunction(() => document.querySelector("#streaming")?.textContent === "");
  // The reload brought the stored row in place of the echo.
  await page.waitForFunction(() => {
    const last = document.querySelector("#messages li:last-child");
    return last?.textContent === "Tell me everything" && last.getAttribute("data-id") !== "";
  });
  expect(await historyReads()).toBeGreaterThan(readsBefore);
  await page.close();
});

test("a send that cannot leave keeps the text in the draft", async () => {
  const page = await openConversation();
  // Every new socket is turned away, and the open one is cut.
  await site.server.controls.refuse(4000, "down for the test");
  await site.server.controls.drop();
  await page.waitForSelector('#conversation[data-connected="false"]', { timeout: 5000 });
  await write(page, "Please keep this text");
  await page.waitForSelector("#send-result:text('failed')", { timeout: 5000 });
  expect(await page.inputValue("#draft")).toBe("Please keep this text");
  expect(await page.getAttribute("#conversation", "data-phase")).toBe("send_failed");
  expect(await page.locator("#messages li", { hasText: "Please keep this text" }).count()).toBe(0);
  await site.server.controls.refuse(null);
  await page.close();
});
