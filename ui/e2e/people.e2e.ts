import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

// People, prices and the models tab of the real shell's settings, in Chromium, against
// the stand-in server, whose demo person is an administrator.

const site = useStandInSite();

async function settingsAt(label: string): Promise<Page> {
  const page = await site.browser.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  await page.click('.shell-rail__entry[data-section="settings"]');
  await page.click(`.settings-modal__tab:text-is("${label}")`);
  await page.waitForSelector(`.settings-modal__tab.is-active:text-is("${label}")`);
  return page;
}

async function sent(operation: string) {
  return (await site.server.controls.received()).requests.filter((request) => request.operation === operation).map((request) => request.body);
}

test("an administrator adds a person, moves them to a package after confirming, and reads their usage", async () => {
  const page = await settingsAt("People");
  await page.getByRole("button", { name: "Add person" }).click();
  const dialog = page.getByRole("dialog", { name: "Add person" });
  await dialog.getByLabel("Email").fill(" dee@example.org ");
  await dialog.getByLabel("Name").fill("Dee Lang");
  await dialog.getByLabel("Temporary password").fill("temporary pass");
  await dialog.getByRole("button", { name: "Add" }).click();
  const row = page.locator(".people-row", { hasText: "Dee Lang" });
  await row.waitFor();
  expect(await sent("addPerson")).toEqual([{ email: "dee@example.org", display_name: "Dee Lang", password: "temporary pass" }]);
  // The primary administrator is the one signed in: no disabling oneself.
  expect(await page.locator('.people-row[data-person="user-ana"]').getByRole("button", { name: "Disable" }).count()).toBe(0);

  await row.getByRole("button", { name: "Usage" }).click();
  const panel = row.locator(".person-usage");
  const assign = panel.getByRole("button", { name: "Assign" });
  await panel.getByText("Calendar month:").waitFor();
  expect(await assign.isDisabled()).toBe(true);
  await panel.getByLabel("Package").selectOption({ label: "Team" });
  await assign.click();
  const confirm = page.getByRole("dialog", { name: "Move to another package" });
  await confirm.getByText("Moving this person to Team closes their current period").waitFor();
  expect(await sent("assignUsagePackage")).toEqual([]);
  await confirm.getByRole("button", { name: "Confirm" }).click();
  await panel.getByText("This period:").waitFor();
  expect(await sent("assignUsagePackage")).toEqual([{ package_id: "package-team" }]);
  // Now on its package, the same one cannot be assigned again, and a grant is offered.
  expect(await assign.isDisabled()).toBe(true);
  await panel.getByLabel("Grant amount ($)").fill("0.000001");
  await panel.getByRole("button", { name: "Grant" }).click();
  await expect.poll(() => sent("grantUsage")).toEqual([{ amount: 1, note: "" }]);
  await panel.getByText("Storage used:").waitFor();
  await page.close();
});

test("a cleared price is sent as cleared and reads back cleared", async () => {
  const page = await settingsAt("Models");
  const row = page.locator('.prices-row[data-model="provider-cloud/gpt-4.1"]');
  await row.getByText("$0.5 cached input").waitFor();
  await row.getByRole("button", { name: "Edit" }).click();
  const dialog = page.getByRole("dialog", { name: "Cloud / gpt-4.1" });
  await dialog.getByLabel("Cached input").fill("");
  await dialog.getByLabel("Markup (%)").fill("12.5");
  await dialog.getByRole("button", { name: "Save" }).click();
  await row.getByText("12.5% markup").waitFor();
  expect(await sent("putUsageModelPrice")).toEqual([{ input: 2_000_000, output: 8_000_000, cached_input: null, cache_write: null, markup_bp: 1250 }]);
  await page.reload();
  await page.click('.shell-rail__entry[data-section="settings"]');
  await page.locator('.prices-row[data-model="provider-cloud/gpt-4.1"]').getByText("12.5% markup").waitFor();
  expect(await page.locator('.prices-row[data-model="provider-cloud/gpt-4.1"]').textContent()).not.toContain("cached input");
  await page.close();
});

test("someone who is no administrator sees neither People nor prices, but the models tab and their usage", async () => {
  await site.server.controls.role("member");
  const page = await settingsAt("Models");
  await page.locator('.models-row[data-provider="provider-cloud"]').waitFor();
  const tabs = await page.$$eval(".settings-modal__tab", (buttons) => buttons.map((button) => button.textContent));
  expect(tabs).not.toContain("People");
  expect(tabs).toContain("Usage");
  expect(await page.getByRole("heading", { name: "Prices and markup" }).count()).toBe(0);
  await page.close();
});

test("deleting a provider asks first", async () => {
  const page = await settingsAt("Models");
  const attic = page.locator('.models-row[data-provider="provider-attic"]');
  await attic.getByRole("button", { name: "Delete Attic" }).click();
  await attic.getByText("Delete Attic? Agents using its models stop reaching them.").waitFor();
  expect(await sent("deleteProvider")).toEqual([]);
  await attic.getByRole("button", { name: "Delete", exact: true }).click();
  await attic.waitFor({ state: "detached" });
  expect((await site.server.controls.received()).requests.filter((request) => request.operation === "deleteProvider").map((request) => request.path)).toEqual([
    "/api/providers/provider-attic",
  ]);
  await page.close();
});

test("a computer's voice rules are checked after the edits settle, a marked rule blocks saving, and a sound set saves", async () => {
  const page = await settingsAt("Models");
  await page.locator('.models-row[data-computer="computer-desk"]').getByRole("button", { name: "Voice" }).click();
  const dialog = page.getByRole("dialog", { name: "Voice on Desk" });
  await dialog.locator('.voice-rules__rule[data-rule="1"]').waitFor();
  const save = dialog.getByRole("button", { name: "Save" });
  // Every voice has a rule, so a new one is for anyone else, which the last rule already decides.
  await dialog.getByRole("button", { name: "Add rule" }).click();
  await dialog.getByText("This rule repeats a voice an earlier rule already decides.").waitFor();
  await dialog.getByText("Fix the marked rules to save.").waitFor();
  expect(await save.isDisabled()).toBe(true);
  expect(await sent("checkVoiceRules")).toHaveLength(1);

  await dialog.locator('.voice-rules__rule[data-rule="2"]').getByRole("button", { name: "Remove rule" }).click();
  await expect.poll(() => save.isDisabled()).toBe(false);
  await save.click();
  await dialog.getByText("Saved").waitFor();
  expect((await sent("putVoiceRules")).at(-1)).toEqual({
    rules: [{ who: "profile-ana", answer: { agents: ["agent-ovra"], default: "agent-ovra", memory: "normal" } }, { who: "unknown", ignore: true }],
    idle_minutes: 10,
  });
  await page.close();
});
