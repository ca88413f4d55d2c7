import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

// Teams in the real shell, in Chromium, against the stand-in server: from the settings
// dialog's Teams tab to a new team with an invitation waiting.

const site = useStandInSite();

async function shell(): Promise<Page> {
  const page = await site.browser.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  return page;
}

test("a person makes a team from the Teams tab, invites someone by email and sees the invitation waiting", async () => {
  const page = await shell();
  await page.click('.shell-rail__entry[data-section="settings"]');
  await page.click('.settings-modal__tab:text-is("Teams")');
  await page.locator('.team-card[data-team-card="team-crew"]').waitFor();
  expect(await page.locator('.team-card[data-team-card="team-crew"] .team-card__facts').textContent()).toBe("2 members · 3 agents · 1 pending");

  await page.getByRole("button", { name: "Create team" }).click();
  const name = page.getByRole("textbox", { name: /Team name/ });
  await name.fill("Harbour Café");
  await name.press("Enter");
  const team = page.getByRole("dialog", { name: "Harbour Café" });
  await team.getByText("1 member").waitFor();

  await team.getByRole("tab", { name: "Invitations" }).click();
  await team.getByRole("textbox", { name: /Their email/ }).fill("nora@example.org");
  await team.getByRole("textbox", { name: /Their name/ }).fill("Nora");
  await team.getByRole("button", { name: "Create invite" }).click();
  const share = page.getByRole("dialog", { name: "Send Nora their invite" });
  await share.getByText("Only for nora@example.org · works once", { exact: false }).waitFor();
  expect(await share.getByRole("link", { name: "Send by email" }).getAttribute("href")).toMatch(/^mailto:nora%40example\.org\?subject=Invitation%20to%20Harbour%20Caf%C3%A9&body=Hi%20Nora%2C%0D%0A/);
  await share.getByRole("button", { name: "Done" }).click();

  const row = team.locator(".pending-invite", { hasText: "Nora" });
  await row.waitFor();
  expect(await row.locator(".pending-invite__address").textContent()).toBe("nora@example.org");
  expect(await team.locator(".pending-invites__heading").textContent()).toBe("Invited · 1 of 20");
  // The Teams tab under the dialog heard of the change.
  await page.keyboard.press("Escape");
  await page.locator('.team-card:has-text("Harbour Café") .team-card__facts:text-is("1 member · 0 agents · 1 pending")').waitFor();
  await page.close();
});

test("the rail opens a team's settings, where the owner takes a member off after handing over the agent they manage", async () => {
  const page = await shell();
  await page.click('[data-team-settings="team-crew"]');
  const team = page.getByRole("dialog", { name: "Crew" });
  await team.getByText("2 members").waitFor();
  await team.getByRole("button", { name: "Remove Marta Gil" }).click();
  const question = page.getByRole("dialog", { name: "Remove Marta Gil?" });
  const confirm = question.getByRole("button", { name: "Remove Marta Gil" });
  expect(await confirm.isDisabled()).toBe(true);
  await question.getByRole("combobox", { name: "Atlas" }).selectOption({ label: "Ana Rivera (you)" });
  await confirm.click();
  await team.getByText("1 member", { exact: true }).waitFor();
  expect(await team.locator('[data-member="user-ana"] .team-member__line').textContent()).toBe("ana@example.org · manages Harbor and Atlas · You");
  await page.close();
});

test("joining an invitation greets the team once, and its agent's conversation is a click away", async () => {
  const page = await shell();
  await page.click('.shell-row--invitation[data-invitation="invite-north"] [data-answer="join"]');
  const welcome = page.getByRole("dialog", { name: "You're in North Studio" });
  await welcome.getByText("Compass runs on the team's plan.", { exact: false }).waitFor();
  expect(await welcome.locator("strong").allTextContents()).toEqual(["Talk to Compass", "Compass runs on the team's plan."]);
  await welcome.getByRole("button", { name: "Write to Compass" }).click();
  await page.locator('.shell-rail__agent[data-team-agent="team-agent-compass"][aria-current="page"]').waitFor();
  expect(await page.getByRole("dialog").count()).toBe(0);
  await page.close();
});

test("a teammate links their phone to the team agent's number from its WhatsApp button, by sending the code shown", async () => {
  const page = await shell();
  await page.click('.shell-rail__agent[data-team-agent="team-agent-harbor"]');
  await page.click('[data-team-agent-whatsapp="team-agent-harbor"]');
  const dialog = page.getByRole("dialog", { name: "Harbor on WhatsApp" });
  await dialog.getByText("Harbor is on WhatsApp at +52 55 7000 1234.", { exact: false }).waitFor();
  await dialog.getByRole("button", { name: "Link my phone" }).click();
  await dialog.getByText(/^OVRA \d{6}$/).waitFor();
  await site.server.controls.call("POST", "/team-whatsapp/code-sent", { agent_id: "team-agent-harbor" });
  await dialog.getByText("Write to +52 55 7000 1234 from +52 55 9000 0042: Harbor knows it’s you", { exact: false }).waitFor({ timeout: 8000 });
  await dialog.getByRole("button", { name: "Unlink my phone" }).click();
  await dialog.getByRole("button", { name: "Link my phone" }).waitFor();
  await page.close();
});
