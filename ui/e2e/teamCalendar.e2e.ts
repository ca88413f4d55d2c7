import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

// A team agent's calendars in the real shell, in Chromium, against the stand-in server.

const site = useStandInSite();

async function openShell(): Promise<Page> {
  const page = await site.browser.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  return page;
}

const received = async (operation: string) =>
  (await site.server.controls.received()).requests.filter((request) => request.operation === operation).map((request) => ({ path: request.path, body: request.body }));

test("the manager opens a teammate's calendar to customers, sets her rules and sees the preview", async () => {
  const page = await openShell();
  await page.click('[data-team-agent="team-agent-harbor"]', { timeout: 5000 });
  await page.click('[data-team-agent-settings="team-agent-harbor"]', { timeout: 5000 });
  await page.getByRole("tab", { name: /Calendar/ }).click({ timeout: 5000 });
  await page.getByText("Marta Gil shared 1 calendar with Harbor", { exact: false }).waitFor({ timeout: 5000 });
  const marta = page.getByRole("article", { name: "Marta Gil" });
  await marta.getByRole("radio", { name: "Customers too" }).click();

  const rules = page.getByRole("region", { name: "Booking with Marta Gil" });
  await rules.waitFor();
  await expect.poll(() => received("teamCalendar.putRules")).toHaveLength(1);
  expect((await received("teamCalendar.setAudience")).map((request) => request.body)).toEqual([{ audience: "customers" }]);

  // Saturday mornings too, in per-day hours, written as soon as the field is left.
  await rules.getByRole("button", { name: "Different hours per day…" }).click();
  await rules.getByRole("button", { name: "Saturday: + Add hours" }).click();
  const saturdayTo = rules.getByLabel("Saturday to 1");
  await saturdayTo.fill("13:00");
  await saturdayTo.blur();
  await expect.poll(async () => (await received("teamCalendar.putRules")).at(-1)?.body).toMatchObject({ hours: { sat: [["09:00", "13:00"]] } });
  await rules.getByLabel("Gap between sessions").selectOption("30");
  await expect.poll(async () => (await received("teamCalendar.putRules")).at(-1)?.body).toMatchObject({ gap_min: 30, hours: { sat: [["09:00", "13:00"]] } });

  await page.getByText("Ask when Marta Gil is free: Harbor offers Consultation (1 hour), Mon–Fri 9:00 AM–6:00 PM, Sat 9:00 AM–1:00 PM", { exact: false }).waitFor();
  await page.close();
});

test("a teammate's calendar request opens from the inbox and is answered by signing in and sharing", async () => {
  const page = await openShell();
  await page.click('.shell-row[data-kind="notice"][data-row="notice-tcreq-atlas"]');
  await page.getByRole("heading", { name: "Connect your calendar to Atlas?" }).waitFor();
  await page.getByText("“So customers can book fittings with you on Saturdays.”").waitFor();

  await page.getByRole("button", { name: "Connect Google Calendar" }).click();
  await page.getByRole("heading", { name: "Connect Google Calendar for Atlas" }).waitFor();
  // The flow opens its window itself; the stand-in's address is never loaded in this tab.
  const popup = page.waitForEvent("popup");
  await page.getByRole("button", { name: "Open Google sign-in" }).click();
  await (await popup).close();
  await page.getByRole("heading", { name: "Which calendars may Atlas use?" }).waitFor({ timeout: 15000 });
  expect((await received("teamCalendar.startSignIn")).map((request) => request.body)).toEqual([
    { team_id: "team-crew", agent_id: "team-agent-atlas", provider: "google", request_id: "tcreq-atlas" },
  ]);

  const share = page.getByRole("button", { name: /^(Share|Choose)/ }).last();
  expect(await share.textContent()).toBe("Choose at least one calendar");
  await page.getByRole("group", { name: "Family" }).getByRole("radio", { name: "Busy times only" }).check();
  await page.getByRole("button", { name: "Share 1 calendar with Atlas" }).click();
  await page.getByText("Atlas can use 1 of your calendars.").waitFor();
  expect((await received("teamCalendar.setShare")).map((request) => request.body)).toEqual([
    { shares: { "cal-3-main": "off", "cal-3-family": "busy", "cal-3-holidays": "off" } },
  ]);

  await page.getByRole("button", { name: "Open Settings → Calendar" }).click();
  await page.getByRole("heading", { name: "Shared with team agents" }).waitFor();
  await page.getByRole("article", { name: "Atlas · Crew" }).waitFor();
  await page.close();
});

test("a notice that a teammate shared a calendar opens the team agent's settings on its Calendar tab", async () => {
  const page = await openShell();
  await page.click('.shell-row[data-kind="notice"][data-row="notice-shared-tc-marta-harbor"]');
  await page.getByRole("dialog", { name: "Harbor · settings" }).waitFor();
  await page.getByRole("tab", { name: /Calendar/, selected: true }).waitFor();
  await page.getByRole("article", { name: "Marta Gil" }).waitFor();
  await expect.poll(() => received("dismissNotice")).toEqual([{ path: "/api/inbox/notices/notice-shared-tc-marta-harbor/dismiss", body: undefined }]);
  await page.close();
});
