import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

// The server's tool systems on the settings dialog's "Connected apps" tab of the real
// shell, in Chromium, against the stand-in server and its demo systems.

const site = useStandInSite();

async function connectedApps(): Promise<Page> {
  const page = await site.browser.newPage();
  page.setDefaultTimeout(8000);
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  await page.click('.shell-rail__entry[data-section="settings"]');
  await page.click('.settings-modal__tab:text-is("Connected apps")');
  await page.locator(".tool-servers__row").first().waitFor();
  return page;
}

async function sent(operation: string) {
  return (await site.server.controls.received()).requests.filter((request) => request.operation === operation);
}

test("a system over the limits says so, keeps its kinds collapsed and shows five off tools until asked", async () => {
  const page = await connectedApps();
  await page.getByRole("button", { name: "Manage Tracker" }).click();
  await page.getByRole("tab", { name: "Tools" }).click();
  await page.getByText("Tracker offers 120 tools. Ovra can offer at most 100 from one system, and 256 KB of their definitions; 18 are off, each with its reason.").waitFor();
  await page.getByText("Suggested for the 102 it can offer:", { exact: false }).waitFor();
  // Every kind's group waits behind its count.
  expect(await page.locator(".tool-sorting__group .tool-sorting__tool").count()).toBe(0);
  const read = page.locator('.tool-sorting__group[data-kind="read"]');
  await read.getByRole("button", { name: /tools · Show$/ }).click();
  expect(await read.locator(".tool-sorting__tool").count()).toBeGreaterThan(30);
  // The off tools: five with their reasons, the rest behind one button.
  const off = page.locator(".tool-sorting__off li");
  expect(await off.count()).toBe(5);
  await page.getByText("Off: its inputs can't be passed to the model.").waitFor();
  await page.getByRole("button", { name: "and 13 more, each with its reason" }).click();
  expect(await off.count()).toBe(18);
  // The marked tools carry their reasons, rebuilt from the server's sentence.
  await page.getByText("Tracker's hints say create_milestone is a change, but its name says it publishes. Suggested Irreversible; look at it yourself.").waitFor();
  await page.close();
});

test("a tool whose name would address another endpoint shows the refusal instead of sending", async () => {
  const page = await connectedApps();
  await page.getByRole("button", { name: "Manage Tracker" }).click();
  await page.getByRole("tab", { name: "Tools" }).click();
  const read = page.locator('.tool-sorting__group[data-kind="read"]');
  await read.getByRole("button", { name: /tools · Show$/ }).click();
  await site.server.controls.call("POST", "/received/clear");
  await page.getByRole("combobox", { name: "Kind of .." }).selectOption("change");
  await page.locator(".tool-sorting__refusal", { hasText: "..: Refused a path parameter that would address another endpoint." }).waitFor();
  expect(await sent("setMcpToolKind")).toEqual([]);
  // Nothing is left waiting: the other tools can still be moved.
  expect(await page.getByRole("combobox", { name: "Kind of list_issue" }).isDisabled()).toBe(false);
  await page.close();
});

test("a new system is probed, connected, sorted, given to no one yet and listed", async () => {
  const page = await connectedApps();
  await page.getByRole("button", { name: "Set up another app" }).click();
  const name = page.getByRole("textbox", { name: "Name", exact: true });
  const address = page.getByRole("textbox", { name: /^Address/ });
  await name.fill("Wiki");
  // An address without its scheme is never probed.
  await address.fill("wiki.example.com/mcp");
  await address.press("Enter");
  await name.focus();
  // A private address is refused by the probe, and Connect stays off.
  await address.fill("https://10.0.0.5/mcp");
  await address.press("Enter");
  await page.getByText("This address is on a private network. Only the administrator can connect one.").waitFor();
  const connect = page.getByRole("button", { name: "Connect", exact: true });
  expect(await connect.isDisabled()).toBe(true);
  await address.fill("https://wiki.example.com/mcp");
  // Typed but not yet probed: still off.
  expect(await connect.isDisabled()).toBe(true);
  await name.focus();
  await page.getByText("Checked: Wiki answered without asking for a sign-in.").waitFor();
  expect((await sent("probeMcpServer")).map((request) => (request.body as { url: string }).url)).toEqual([
    "https://10.0.0.5/mcp",
    "https://wiki.example.com/mcp",
  ]);
  await connect.click();
  // Step 3: the heading takes focus; the marked tool needs its own Confirm.
  await page.getByRole("heading", { name: "Check what Wiki's tools do" }).waitFor();
  expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Check what Wiki's tools do");
  await page.getByText("Accept confirms the 3 unmarked tools. The marked tool needs its own Confirm.").waitFor();
  await page.getByRole("button", { name: "Accept the 3 unmarked tools" }).click();
  await page.getByRole("button", { name: "Confirm Publish_page" }).or(page.getByRole("button", { name: "Confirm publish_page" })).click();
  await page.getByText("All 4 tools confirmed.").waitFor();
  await page.getByRole("button", { name: "Next: who can use it" }).click();
  await page.getByText("Last step: choose which agents may use it. Nothing is shared until you say so.").waitFor();
  await page.getByRole("button", { name: "Finish", exact: true }).click();
  await page.getByRole("tab", { name: "Overview" }).waitFor();
  await page.locator(".settings-modal").getByRole("button", { name: "Back", exact: true }).click();
  await page.locator(".tool-servers__row", { hasText: "Wiki" }).waitFor();
  expect((await sent("addMcpServer")).map((request) => request.body)).toEqual([
    { name: "Wiki", url: "https://wiki.example.com/mcp", auth_kind: "none", credential_id: null },
  ]);
  expect(await sent("putMcpGrant")).toEqual([]);
  await page.close();
});

test("the activity log pages back with the last call shown", async () => {
  const page = await connectedApps();
  await page.getByRole("tab", { name: "Activity" }).click();
  const rows = page.locator(".tool-log__table tbody tr");
  await rows.first().waitFor();
  expect(await rows.count()).toBe(25);
  const last = await rows.last().getAttribute("data-call");
  await page.getByRole("button", { name: "Older" }).click();
  await page.waitForFunction(() => document.querySelectorAll(".tool-log__table tbody tr").length > 25);
  expect(await rows.count()).toBe(42);
  expect(await page.getByRole("button", { name: "Older" }).count()).toBe(0);
  const queries = (await sent("listMcpActivity")).map((request) => request.query);
  expect(queries.at(-1)).toBe(`before=${last}`);
  // A disconnected system is offered as such, and refusals without a system have their own filter.
  await page.getByRole("combobox", { name: "System" }).selectOption({ label: "Old wiki (disconnected)" });
  await page.getByText("Its activity stays for 180 days.", { exact: false }).waitFor();
  await page.getByRole("combobox", { name: "System" }).selectOption({ label: "Other refusals" });
  await page.locator(".tool-log__table tbody tr", { hasText: "refused · unknown tool" }).waitFor();
  await page.close();
});

test("a connect whose answer is lost is found by its check, and one that saved nothing is not", async () => {
  const page = await connectedApps();
  await page.getByRole("button", { name: "Set up another app" }).click();
  const name = page.getByRole("textbox", { name: "Name", exact: true });
  const address = page.getByRole("textbox", { name: /^Address/ });
  const connect = page.getByRole("button", { name: "Connect", exact: true });

  // An unexpected failure: the outcome is unknown, and the check finds nothing new.
  await name.fill("Odd");
  await address.fill("https://odd.example.com/mcp");
  await address.press("Enter");
  await page.getByText("Checked: Odd answered without asking for a sign-in.").waitFor();
  await connect.click();
  await page.getByText("We couldn’t confirm whether Odd was connected.").waitFor();
  await page.getByRole("button", { name: "Check status" }).click();
  await page.getByText("We still can’t verify the change. Check again later or ask your administrator. Do not submit it again.").waitFor();
  expect(await sent("addMcpServer")).toHaveLength(1);

  // Saved, but the answer lost on the way: the check finds it and opens its page.
  await page.getByRole("button", { name: "Back", exact: true }).click();
  await page.getByRole("button", { name: "Set up another app" }).click();
  await site.server.controls.reply({ operation: "addMcpServer", lose: true, status: 502, body: { detail: "Bad gateway" }, times: 1 });
  await name.fill("Wiki");
  await address.fill("https://wiki.example.com/mcp");
  await address.press("Enter");
  await page.getByText("Checked: Wiki answered without asking for a sign-in.").waitFor();
  await connect.click();
  await page.getByText("We couldn’t confirm whether Wiki was connected.").waitFor();
  await page.getByRole("button", { name: "Check status" }).click();
  await page.getByText("Showing the current settings reported by the server.").waitFor();
  await page.locator(".tool-page__name", { hasText: "Wiki" }).waitFor();
  expect(await sent("addMcpServer")).toHaveLength(2);
  await page.close();
});

test("a credential the system refuses keeps the picker open with the refusal in the person's terms", async () => {
  const page = await connectedApps();
  await page.getByRole("button", { name: "Manage Tracker" }).click();
  await page.getByRole("button", { name: "Change credential" }).click();
  await page.getByText("Only credentials allowed for tracker.example.com are listed (2 of your 3).").waitFor();
  await page.getByRole("combobox", { name: "Credential to send" }).selectOption({ label: "ops-key" });
  await page.getByText("ops-key is limited to Forge in Credentials, but here the grant decides which agents use Tracker. No agent ever sees the token.").waitFor();
  await page.getByRole("button", { name: "Use this credential" }).click();
  await page.getByText("The app rejected this credential. Choose another allowed credential.").waitFor();
  expect(await page.getByRole("button", { name: "Use this credential" }).isVisible()).toBe(true);
  expect(await page.getByText("Check status").count()).toBe(0);
  await page.close();
});
