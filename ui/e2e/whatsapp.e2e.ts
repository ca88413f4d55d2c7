import jsQR from "jsqr";
import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

// The WhatsApp tab of the real shell's settings, in Chromium, against the stand-in server.

const site = useStandInSite();

async function whatsappTab(): Promise<Page> {
  const page = await site.browser.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  await page.click('.shell-rail__entry[data-section="settings"]');
  await page.click('.settings-modal__tab:text-is("WhatsApp")');
  await page.waitForSelector(".wa-card");
  return page;
}

/** The text of the QR code the page draws, read back from its pixels. */
async function shownQr(page: Page): Promise<string | null> {
  const image = page.getByRole("img", { name: "QR code to link WhatsApp" });
  await image.waitFor();
  const pixels = await image.evaluate(async (element) => {
    const img = element as HTMLImageElement;
    await img.decode();
    const canvas = document.createElement("canvas");
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const context = canvas.getContext("2d")!;
    context.drawImage(img, 0, 0);
    return { width: canvas.width, height: canvas.height, data: Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data) };
  });
  return jsQR(Uint8ClampedArray.from(pixels.data), pixels.width, pixels.height)?.data ?? null;
}

const steer = (body: Record<string, unknown>) => site.server.controls.call("POST", "/whatsapp", body);

test("the demo numbers are listed with their state, and a new one links through the scanned code to Done", async () => {
  const page = await whatsappTab();
  const cards = page.locator(".wa-card");
  expect(await cards.count()).toBe(3);
  expect(await page.locator('.wa-card[data-account="wa-phone"] .wa-card__status').textContent()).toBe("Not connected");
  expect(await page.locator('.wa-card[data-account="wa-line"] .wa-card__status').textContent()).toBe("Connected");

  await page.getByRole("button", { name: "Connect a WhatsApp number" }).click();
  await page.getByRole("button", { name: "Show QR code" }).click();
  // The code on screen is the one the server handed out for the new account.
  expect(await shownQr(page)).toBe("ovra-link:wa-new-1:1");
  await page.getByText("Waiting for the scan…").waitFor();

  await steer({ status: "connecting" });
  await page.getByText("Scanned — finishing the link…").waitFor({ timeout: 8000 });
  await steer({ status: "open" });
  // A number just for Ovra asks its owner to send the code next.
  await page.locator('.wa-flow[data-step="verify"]').waitFor({ timeout: 8000 });
  await page.getByText(/^OVRA \d{6}$/).waitFor();
  await steer({ owner_verified: true });
  await page.locator('.wa-flow[data-step="done"]').waitFor({ timeout: 8000 });
  await page.getByRole("heading", { name: "Connected" }).waitFor();

  // The home agent answers by default, written at once.
  await expect
    .poll(async () => (await site.server.controls.received()).requests.filter((request) => request.operation === "whatsapp.setAgents").map((request) => request.body))
    .toEqual([{ agents: [{ agent_id: "agent-ovra", is_default: true }] }]);
  await page.getByRole("button", { name: "WhatsApp accounts" }).click();
  expect(await page.locator('.wa-card[data-account="wa-new-1"] .wa-card__status').textContent()).toBe("Connected");
  await page.close();
});
