import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

// The "New agent" dialog and the agent editor of the real shell, in Chromium, against the
// stand-in server and its demo templates.

const site = useStandInSite();

async function sent(operation: string) {
  return (await site.server.controls.received()).requests.filter((request) => request.operation === operation).map((request) => request.body);
}

test("a template set up in three steps creates its agent, which the rail lists and the editor opens", async () => {
  const page = await site.browser.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  await page.click('.shell-rail__entry[data-section="agents"]');
  await page.getByRole("button", { name: "New agent" }).click();
  const dialog = page.getByRole("dialog", { name: "New agent" });
  // English templates only, until the person asks for the others.
  await dialog.getByText("Showing templates in English.").waitFor();
  expect(await dialog.locator('[data-template="contador"]').count()).toBe(0);
  await dialog.locator('[data-template="front-desk"]').click();
  await dialog.getByRole("button", { name: "Use this template" }).click();

  const next = dialog.getByRole("button", { name: "Next: connect" });
  expect(await next.isDisabled()).toBe(true);
  await dialog.getByLabel("Business name *").fill("Casa Luna");
  await dialog.getByRole("button", { name: "Saturday" }).click();
  await dialog.locator("mark", { hasText: "Casa Luna" }).waitFor();
  await dialog.locator("mark", { hasText: "Mon–Sat 09:00–18:00" }).waitFor();
  // Back on the page and in again, the answers are still there.
  await dialog.getByRole("button", { name: "Back to Front desk" }).click();
  await dialog.getByRole("button", { name: "Use this template" }).click();
  expect(await dialog.getByLabel("Business name *").inputValue()).toBe("Casa Luna");
  await next.click();
  await dialog.getByText("If you skip: the part of its routine that needs Your shop's email waits").waitFor();
  await dialog.getByRole("button", { name: "Next: name and create" }).click();
  await dialog.getByRole("button", { name: "Create Rosa" }).click();
  await dialog.getByText("Rosa is ready").waitFor();
  expect(await sent("createFromTemplate")).toEqual([
    {
      template: "front-desk",
      fillins: { business_name: "Casa Luna", hours: { days: [0, 1, 2, 3, 4, 5], start: "09:00", end: "18:00" } },
      name: "Rosa",
      avatar: "",
      timezone: expect.any(String),
    },
  ]);
  // At once: long before the lists would be read again on their own.
  await page.locator(".shell-rail", { hasText: "Rosa" }).waitFor({ timeout: 5000 });

  await dialog.getByRole("button", { name: "Open settings" }).click();
  const editor = page.getByRole("dialog", { name: "Rosa · settings" });
  await editor.getByText("Follows Front desk · v2.1 by Harbor Studio").waitFor();
  expect(await editor.getByLabel("Business name *").inputValue()).toBe("Casa Luna");
  // The template it follows opens as a page of its own, and closing it returns here.
  await editor.getByRole("button", { name: "View template" }).click();
  const followed = page.getByRole("dialog", { name: "New agent" });
  await followed.getByText("Rosa follows this template").waitFor();
  expect(await followed.getByRole("button", { name: "Use this template" }).count()).toBe(0);
  await followed.getByRole("button", { name: "Close" }).click();
  await editor.getByRole("tab", { name: "Routine" }).click();
  await editor.getByText("Morning summary").waitFor();
  await editor.getByText("Waiting for your email").waitFor();
  await page.close();
});

test("the conversation menu's agent settings edit that agent, and the rail shows the new name at once", async () => {
  await site.server.controls.reply({ operation: "getUnifiedDmsAvailability", status: 200, body: { enabled: false } });
  const page = await site.browser.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  await page.click('.shell-rail__entry[data-section="direct"]');
  await page.click('.shell-row[data-row="session-trip"]');
  await page.waitForSelector('.shell-target[data-conversation="session-trip"][data-history-loaded="true"]', { timeout: 10000 });
  await page.getByRole("button", { name: "More actions" }).first().click();
  await page.getByRole("menuitem", { name: "Agent settings…" }).click();
  const editor = page.getByRole("dialog", { name: "Ovra · settings" });
  const name = editor.getByLabel("Name", { exact: true });
  await name.fill("Ovra Prime");
  // Closing with a change asks first; keeping it returns to the form as it was.
  await page.keyboard.press("Escape");
  await editor.getByText("Discard your unsaved changes?").waitFor();
  await editor.getByRole("button", { name: "Keep editing" }).click();
  expect(await name.inputValue()).toBe("Ovra Prime");
  await editor.getByRole("button", { name: "Save", exact: true }).click();
  await editor.waitFor({ state: "detached" });
  await page.locator(".shell-rail", { hasText: "Ovra Prime" }).waitFor({ timeout: 5000 });
  const saved = await sent("updateAgent");
  expect(saved).toEqual([expect.objectContaining({ name: "Ovra Prime", provider_id: "", model: "", heartbeat: expect.objectContaining({ enabled: false, every_minutes: 60 }) })]);
  await page.close();
});
