import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

// Outside sign-ins from the settings dialog's "Connected apps" tab of the real shell, in
// Chromium, against the stand-in server.

const site = useStandInSite();

async function openConnectedApps(page: Page) {
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  await page.click('.shell-rail__entry[data-section="settings"]');
  await page.click('.settings-modal__tab:text-is("Connected apps")');
}

test("a reload while a Drive sign-in waits comes back waiting and finishes", async () => {
  const page = await site.browser.newPage();
  page.setDefaultTimeout(8000);
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await openConnectedApps(page);
  await page.getByRole("button", { name: "Connect Google Drive" }).click();
  const popup = page.waitForEvent("popup");
  await page.getByRole("button", { name: "Open Google sign-in" }).click();
  await (await popup).close();
  await page.getByText("Waiting for Google…").waitFor();

  await page.reload();
  await openConnectedApps(page);
  await page.getByText("Waiting for Google…").waitFor();
  await page.getByRole("navigation", { name: "Setup steps" }).or(page.getByLabel("Setup steps")).first().waitFor({ timeout: 15000 });
  const made = (await site.server.controls.received()).requests.filter((request) => request.operation === "createFilesFromConnection");
  expect(made).toHaveLength(1);
  await page.close();
}, 60000);

test("a reload while a Gmail sign-in waits on the Email tab comes back waiting, finishes and lists the mailbox", async () => {
  const page = await site.browser.newPage();
  page.setDefaultTimeout(8000);
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  const openEmail = async () => {
    await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
    await page.click('.shell-rail__entry[data-section="settings"]');
    await page.click('.settings-modal__tab:text-is("Email")');
  };
  await openEmail();
  await page.getByRole("button", { name: "Connect Google email" }).click();
  const popup = page.waitForEvent("popup");
  await page.getByRole("button", { name: "Open Google sign-in" }).click();
  await (await popup).close();
  await page.getByText("Waiting for Google…").waitFor();

  await page.reload();
  await openEmail();
  await page.getByText("Waiting for Google…").waitFor();
  await page.getByText("Email connected").waitFor({ timeout: 15000 });
  await page.getByRole("button", { name: "Skip calendar for now" }).click();
  await page.getByRole("button", { name: "Skip files for now" }).click();
  await page.getByRole("button", { name: "Connect Google email" }).waitFor();
  expect(await page.getByRole("article").count()).toBe(3);
  const made = (await site.server.controls.received()).requests.filter((request) => request.operation === "createMailFromConnection");
  expect(made).toHaveLength(1);
  await page.close();
}, 60000);
