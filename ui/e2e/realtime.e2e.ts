import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startStandInServer, type StandInServer } from "../tools/ovra-server/testing/standInServer";
import { APP_POLICY, buildFrontEnd, launchChromium, serveFolder, type StaticSite } from "./harness";

let built: Awaited<ReturnType<typeof buildFrontEnd>>;
let site: StaticSite;
let browser: Browser;
let server: StandInServer;
let port = 0;

/** The realtime sockets the current server was asked for, with their queries. */
async function socketsOpened(): Promise<string[]> {
  const { requests } = await server.controls.received();
  return requests.filter((request) => request.path === "/api/ws").map((request) => `${request.path}?${request.query}`);
}

beforeAll(async () => {
  built = await buildFrontEnd();
  server = await startStandInServer();
  port = Number(new URL(server.origin).port);
  // Inside the app the socket rides the agent link, which the policy's ipc:
  // source allows; here the stand-in server is reached over loopback, so the
  // test page's policy names it and nothing else is relaxed.
  site = await serveFolder(built.dir, () => APP_POLICY.replace("connect-src ", `connect-src ws://127.0.0.1:${port} `));
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await server?.close();
  built?.remove();
});

async function violations(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as { __violations: string[] }).__violations);
}

test("the banner says the connection is lost after 3 seconds, then that it is back", async () => {
  const page = await browser.newPage();
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { __violations: string[] }).__violations = seen;
    document.addEventListener("securitypolicyviolation", (event) => {
      seen.push(`${event.effectiveDirective} ${event.blockedURI}`);
    });
  });
  await page.goto(`${site.origin}/e2e/realtime.html?ws=${port}`);
  await page.waitForSelector('#state[data-connected="true"]', { state: "attached", timeout: 10000 });
  expect(await socketsOpened()).toEqual(["/api/ws?api_key=ovra-demo-key"]);

  await server.close();
  const banner = page.locator(".connection-banner");
  await page.waitForSelector('#state[data-connected="false"]', { state: "attached", timeout: 5000 });
  await page.waitForTimeout(2000);
  expect(await banner.count()).toBe(0);
  await banner.waitFor({ state: "visible", timeout: 3000 });
  expect(await banner.textContent()).toContain("Can't reach Ovra. Trying again…");

  // On a phone-sized window the banner keeps retrying on its own, without a button.
  const retry = page.locator(".connection-banner__retry");
  await page.setViewportSize({ width: 599, height: 700 });
  expect(await retry.isVisible()).toBe(false);
  await page.setViewportSize({ width: 600, height: 700 });
  expect(await retry.isVisible()).toBe(true);

  server = await startStandInServer({ port });
  const back = page.locator(".connection-banner--back");
  await back.waitFor({ state: "visible", timeout: 10000 });
  expect(await back.textContent()).toBe("Connected again");
  await banner.waitFor({ state: "detached", timeout: 5000 });
  expect((await socketsOpened()).length).toBeGreaterThanOrEqual(1);
  expect(await violations(page)).toEqual([]);
  await page.close();
}, 40000);
