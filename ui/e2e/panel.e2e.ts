import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

const site = useStandInSite();

async function openPanel(target: string): Promise<Page> {
  const page = await site.browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/panel.html?target=${target}`);
  await page.waitForSelector(".side-panel", { timeout: 15000 });
  return page;
}

test("a workspace's folder, upload, context and process flow through the server", async () => {
  const page = await openPanel("dm:session-build:agent-forge");
  await page.waitForSelector('.files__row[data-path="README.md"]');

  // The native shell answers script prompts; here the browser's own dialog is answered.
  page.once("dialog", (dialog) => void dialog.accept("docs"));
  await page.click(".files__new-folder");
  await page.waitForSelector('.files__row[data-path="docs"]');
  await page.setInputFiles(".files__picker", [
    { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("hello") },
  ]);
  await page.waitForSelector('.files__row[data-path="uploads"]');

  await page.click('.side-panel__tab[data-tab="context"]');
  await page.fill(".panel-context__instructions", "Run the tests, then lint.");
  await page.click(".panel-context__save");
  await page.waitForSelector('.panel-context__save:text("Saved")');
  expect(site.server.store.data.contexts["session-build"]!.instructions).toBe("Run the tests, then lint.");

  await page.click('.side-panel__tab[data-tab="processes"]');
  const dev = page.locator('.processes__row[data-process="process-dev"]');
  await dev.locator(".processes__output-toggle").click();
  await dev.locator(".processes__output").filter({ hasText: "ready in 312 ms" }).waitFor();
  await dev.locator(".processes__stop").click();
  await page.waitForSelector('.processes__row[data-process="process-dev"][data-status="exited"]');
  await page.close();
});

test("dragging the panel's left edge widens it within the space it shares, marking the page while it lasts", async () => {
  const page = await openPanel("channel:channel-launch:thread-plan");
  const edge = (await page.locator(".side-panel__edge").boundingBox())!;
  const x = edge.x + edge.width / 2;
  const y = edge.y + 100;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x - 100, y, { steps: 4 });
  expect(await page.evaluate(() => document.documentElement.classList.contains("shell-resizing"))).toBe(true);
  expect(await page.getAttribute(".shell-frame", "data-width")).toBe("440");
  // Far past the window's left edge: the conversation keeps its 48 px, and the rail is not the panel's to take.
  await page.mouse.move(-500, y, { steps: 4 });
  await page.mouse.up();
  expect(await page.evaluate(() => document.documentElement.classList.contains("shell-resizing"))).toBe(false);
  expect(await page.getAttribute(".shell-frame", "data-width")).toBe("952");
  await page.close();
});
