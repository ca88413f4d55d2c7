import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { build } from "vite";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

const uiRoot = resolve(import.meta.dirname, "..");
const site = useStandInSite({
  afterBuild: async (dir) => {
    // The approvals page beside the others, in a build of its own.
    await build({
      root: uiRoot,
      configFile: resolve(uiRoot, "vite.config.ts"),
      logLevel: "warn",
      build: { outDir: dir, emptyOutDir: false, rolldownOptions: { input: { approvals: resolve(uiRoot, "e2e", "approvals.html") } } },
    });
  },
});

const APPROVAL = "approval-fado";
const row = `.approval-bar__row[data-approval="${APPROVAL}"]`;

async function openApprovals(): Promise<{ context: BrowserContext; page: Page }> {
  const context = await site.browser.newContext();
  const page = await context.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/approvals.html?session=session-trip`);
  await page.waitForSelector(`${row} .approval-card__approve`, { timeout: 10000 });
  return { context, page };
}

const calls = async (operation: string) =>
  (await site.server.controls.received()).requests.filter((request) => request.operation === operation).length;

const statusText = (page: Page) => page.locator(`${row} .approval-status__text`).textContent();

test("a decision cut off with the connection is read back once online, never sent again", async () => {
  // Every decision is held, then its connection cut without an answer.
  await site.server.controls.reply({ operation: "settleApproval", hold: true, drop: true });
  const { context, page } = await openApprovals();
  const posted: string[] = [];
  page.on("request", (request) => {
    if (request.method() === "POST" && request.url().includes(`/api/approvals/${APPROVAL}/`)) posted.push(request.url());
  });
  await page.click(`${row} .approval-card__approve`);
  await expect.poll(async () => (await site.server.controls.held()).length, { timeout: 10000 }).toBe(1);

  await context.setOffline(true);
  await expect.poll(() => statusText(page)).toBe("Connection lost. Your decision is unconfirmed.");
  // Chromium's network stack resends a request whose reused connection closed before any
  // answer; that copy is held too, and cut in its turn. The page never sees it.
  await expect
    .poll(async () => {
      await site.server.controls.release();
      await new Promise((done) => setTimeout(done, 200));
      return (await site.server.controls.held()).length;
    }, { timeout: 10000 })
    .toBe(0);
  const readsWhileOffline = await calls("getApproval");

  await context.setOffline(false);
  await expect.poll(() => statusText(page), { timeout: 10000 }).toBe("Still pending");
  expect(await page.locator(`${row} .approval-status__retry`).textContent()).toBe("Retry “Approve”");
  expect(await page.locator(`${row} .approval-card__reject`).count()).toBe(0);
  expect(await page.locator(`${row} .approval-card__approve`).count()).toBe(0);
  expect(readsWhileOffline).toBe(0);
  expect(await calls("getApproval")).toBe(1);
  expect(posted).toEqual([`${site.server.origin}/api/approvals/${APPROVAL}/approve`]);
  await context.close();
});

test("a decision answered 409 keeps the server's words and reads the status once", async () => {
  await site.server.controls.reply({ operation: "settleApproval", status: 409, body: { detail: "Already answered on the phone." }, times: 1 });
  const { context, page } = await openApprovals();
  await page.click(`${row} .approval-card__approve`);
  // The automatic read finds it still pending, and the server's words stay beside that.
  await expect.poll(() => statusText(page), { timeout: 10000 }).toBe("Still pending Already answered on the phone.");
  expect(await calls("getApproval")).toBe(1);
  expect(await calls("settleApproval")).toBe(1);
  await context.close();
});

test("in its pane an approval is read first, approved, and its queued message cannot be cancelled once it is sending", async () => {
  await site.server.controls.reply({ operation: "chats.send", status: 200, body: { state: "pending" } });
  await site.server.controls.reply({ operation: "chats.cancelSend", status: 409, body: { detail: "Already sending" }, times: 1 });
  const context = await site.browser.newContext();
  const page = await context.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/approvals.html?session=session-trip&pane=${APPROVAL}`);
  const pane = `.approval-pane[data-approval="${APPROVAL}"]`;
  await page.waitForSelector(`${pane} .approval-card__approve`, { timeout: 10000 });
  expect(await page.locator(`${pane} .approval-pane__subtitle`).textContent()).toBe("Pending approval");
  expect(await calls("getApproval")).toBe(1);

  await page.click(`${pane} .approval-card__approve`);
  await expect.poll(() => page.locator(`${pane} .approval-pane__outcome`).textContent()).toBe("Approved — the change was applied.");
  expect(await page.locator(`${pane} .approval-pane__subtitle`).textContent()).toBe("Approved");
  // The answer takes focus from the button that is gone.
  expect(await page.evaluate(() => document.activeElement?.className)).toBe("approval-pane__outcome");
  await expect.poll(() => page.locator(`${pane} .approval-send__state`).textContent()).toBe("Message queued.");

  await page.getByRole("button", { name: "Cancel this message" }).click();
  await expect.poll(() => page.locator(`${pane} .approval-send__note`).textContent()).toBe("Too late to cancel: it is being sent now.");
  expect(await calls("chats.cancelSend")).toBe(1);
  expect(await calls("settleApproval")).toBe(1);
  await context.close();
});
