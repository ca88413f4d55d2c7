import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

const site = useStandInSite({ tokenDelayMs: 5 });

/**
 * The shell signed in as the demo user. Unified conversations are off unless asked for:
 * with them a plain session opens as its agent's all-messages conversation instead.
 */
async function openShell({ unified = false, width = 1280 }: { unified?: boolean; width?: number } = {}): Promise<Page> {
  if (!unified) await site.server.controls.reply({ operation: "getUnifiedDmsAvailability", status: 200, body: { enabled: false } });
  const page = await site.browser.newPage({ viewport: { width, height: 800 } });
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto("about:blank");
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  return page;
}

async function openTrip(page: Page): Promise<void> {
  await page.click('.shell-rail__entry[data-section="direct"]');
  await page.click('.shell-row[data-row="session-trip"]');
  await page.waitForSelector('.shell-target[data-conversation="session-trip"][data-history-loaded="true"]', { timeout: 10000 });
}

test("the first Back closes the open conversation and the second leaves the page", async () => {
  const page = await openShell();
  await openTrip(page);
  expect(await page.getAttribute(".shell-frame", "data-target")).toBe("dm:session-trip");
  await page.goBack();
  await page.waitForSelector('.shell-frame[data-target=""]');
  expect(page.url()).toContain("/e2e/shell.html");
  // Opening again after that Back stands for one entry again.
  await openTrip(page);
  await page.goBack();
  await page.waitForSelector('.shell-frame[data-target=""]');
  await page.goBack();
  await page.waitForURL("about:blank");
  await page.close();
});

test("another user signing in remounts the shell and drops the last one's draft and open conversation", async () => {
  const page = await openShell();
  await openTrip(page);
  await page.fill(".shell-composer__input", "half a thought");
  const before = await page.getAttribute(".web-shell", "data-generation");
  await site.server.controls.reply({ operation: "getMe", status: 200, body: { id: "user-ben", display_name: "Ben", email: "ben@example.org" } });
  await page.evaluate(() => (window as unknown as { __shellTest: { readMe: () => Promise<unknown> } }).__shellTest.readMe());
  await page.waitForFunction((old) => document.querySelector(".web-shell")?.getAttribute("data-generation") !== old, before);
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"][data-target=""]');
  expect(await page.locator(".shell-composer__input").count()).toBe(0);
  await openTrip(page);
  expect(await page.inputValue(".shell-composer__input")).toBe("");
  await page.close();
});

test("a reply streams into the conversation the shell opened", async () => {
  await site.server.controls.turn({
    session_id: "session-trip",
    chunks: [
      { type: "content_start" },
      { type: "content_delta", content: "Tram 28 " },
      { type: "content_delta", content: "leaves at nine." },
      { type: "complete", metadata: {}, delay_ms: 300 },
    ],
  });
  const page = await openShell();
  await openTrip(page);
  await page.fill(".shell-composer__input", "When does the tram leave?");
  await page.click(".shell-composer__send");
  await page.waitForFunction(() => document.querySelector(".shell-target")?.textContent?.includes("Tram 28 leaves at nine."), undefined, {
    timeout: 10000,
  });
  await page.close();
});

/** Records what the page's sockets send, as text or as the bytes in hex. */
async function recordSocketSends(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const sent: string[] = [];
    (window as unknown as { __sent: string[] }).__sent = sent;
    const send = WebSocket.prototype.send;
    WebSocket.prototype.send = function (data) {
      if (this.url.includes("/ws/terminal")) {
        const bytes = data instanceof ArrayBuffer ? new Uint8Array(data) : ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : null;
        sent.push(bytes ? "bytes:" + [...bytes].map((byte) => byte.toString(16).padStart(2, "0")).join(" ") : String(data));
      }
      return send.call(this, data);
    };
  });
}

const terminalText = (page: Page) => page.locator(".terminal-view .xterm-rows").innerText();

test("the terminal sizes itself first, sends keys as UTF-8 and notes a server close", async () => {
  const page = await site.browser.newPage();
  await recordSocketSends(page);
  await page.goto(`${site.server.origin}/e2e/shell.html?terminal=session-build`);
  await page.waitForFunction(() => (window as unknown as { __sent: string[] }).__sent.length > 0, undefined, { timeout: 15000 });
  await page.waitForFunction(async () => document.querySelector(".terminal-view .xterm-rows")?.textContent?.includes("demo@workspace"));
  const first = JSON.parse((await page.evaluate(() => (window as unknown as { __sent: string[] }).__sent))[0]!);
  expect(first).toEqual({ type: "resize", rows: expect.any(Number), cols: expect.any(Number) });
  expect(Number.isInteger(first.rows) && Number.isInteger(first.cols) && first.rows > 1 && first.cols > 10).toBe(true);

  await page.keyboard.type("é");
  await page.waitForFunction(() => (window as unknown as { __sent: string[] }).__sent.includes("bytes:c3 a9"));
  await page.keyboard.type("cho hi");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector(".terminal-view .xterm-rows")?.textContent?.includes("échoécho"), undefined, { timeout: 2000 }).catch(() => undefined);
  expect(await terminalText(page)).toContain("écho hi");

  await site.server.controls.drop("terminal");
  await page.waitForFunction(() => document.querySelector(".terminal-view .xterm-rows")?.textContent?.includes("[session ended]"));
  const address = (await site.server.controls.received()).requests.find((request) => request.path === "/api/ws/terminal");
  expect(address?.query ?? "").not.toContain("api_key");
  await page.close();
});

test("with a stored key the terminal's address carries none: the key is its first message", async () => {
  const page = await site.browser.newPage();
  await recordSocketSends(page);
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html?terminal=session-build`);
  await page.waitForFunction(() => (window as unknown as { __sent: string[] }).__sent.length > 1, undefined, { timeout: 15000 });
  const sent = (await page.evaluate(() => (window as unknown as { __sent: string[] }).__sent)).map((text) => JSON.parse(text));
  expect(sent[0]).toEqual({ type: "auth", api_key: DEMO_API_KEY });
  expect(sent[1]).toMatchObject({ type: "resize" });
  const requests = (await site.server.controls.received()).requests.filter((request) => request.path === "/api/ws/terminal");
  expect(requests.length).toBeGreaterThan(0);
  for (const request of requests) expect(request.query).not.toContain(DEMO_API_KEY);
  await page.close();
});

test("an approval in the inbox opens in its pane, and shows inline in its conversation", async () => {
  const page = await openShell();
  const row = page.locator(".shell-list[data-section=inbox] .shell-row").first();
  const id = await row.getAttribute("data-row");
  await row.click();
  await page.waitForSelector(`.shell-target[data-approval="${id}"] button`, { timeout: 10000 });
  expect(await page.getAttribute(".shell-frame", "data-target")).toBe(`approval:${id}`);
  await page.goBack();
  await openTrip(page);
  await page.waitForSelector(".shell-target[data-conversation=session-trip] .approval-bar", { timeout: 10000 });
  await page.close();
});

const requestsFor = async (operation: string) => (await site.server.controls.received()).requests.filter((request) => request.operation === operation);
const frameAttribute = (page: Page, name: string) => page.getAttribute(".shell-frame", name);

test("with unified conversations a rail agent opens its conversation while the rail keeps the section, and the list gives way", async () => {
  const page = await openShell({ unified: true });
  await page.click('.shell-rail__entry[data-section="direct"]');
  // The direct section: one row per agent standing for its plain sessions.
  await page.waitForSelector('.shell-list[data-section=direct] .shell-row[data-row="unified:agent-ovra"]');
  expect(await page.locator('.shell-list[data-section=direct] .shell-row[data-row="session-trip"]').count()).toBe(0);

  await page.click('.shell-rail__agent[data-agent="agent-forge"]');
  await page.waitForSelector('.shell-frame[data-target="unified:unified:agent-forge"]');
  expect(await frameAttribute(page, "data-section")).toBe("direct");
  // Inside the direct section the list stays; anywhere else the conversation fills the frame.
  expect(await page.locator(".shell-list").count()).toBe(1);
  await page.click('.shell-rail__entry[data-section="inbox"]');
  await page.waitForSelector('.shell-frame[data-section="inbox"][data-target=""]');
  await page.click('.shell-rail__agent[data-agent="agent-forge"]');
  await page.waitForSelector('.shell-frame[data-target="unified:unified:agent-forge"]');
  expect(await page.locator(".shell-list").count()).toBe(0);
  await page.close();
});

test("a notice is dismissed and then its conversation opens", async () => {
  const page = await openShell();
  await page.click('.shell-row[data-kind="notice"][data-row="notice-backup"]');
  await page.waitForSelector('.shell-frame[data-target="dm:session-build"]');
  expect((await requestsFor("dismissNotice")).map((request) => request.path)).toEqual(["/api/inbox/notices/notice-backup/dismiss"]);
  await page.waitForFunction(() => !document.querySelector('.shell-row[data-row="notice-backup"]'));
  await page.close();
});

test("joining an invitation drops it, says the inbox may lag, and brings the team into the rail", async () => {
  const page = await openShell();
  const row = '.shell-row--invitation[data-invitation="invite-north"]';
  await page.waitForSelector(row);
  expect(await page.textContent(row)).toContain("Marta Gil invited you to North Studio");
  expect(await page.textContent(`${row} .shell-row__avatar`)).toBe("MG");

  // A refusal keeps the row and says why, in the server's words.
  await site.server.controls.reply({ operation: "joinInvitation", status: 409, body: { detail: "This invitation was revoked." }, times: 1 });
  await page.click(`${row} [data-answer="join"]`);
  await page.waitForSelector(`${row} [role="alert"]`);
  expect(await page.textContent(`${row} [role="alert"]`)).toBe("This invitation was revoked.");

  await page.click(`${row} [data-answer="join"]`);
  await page.waitForSelector('.shell-rail__team[data-team="team-north"]');
  // The team's welcome comes first, once.
  const welcome = page.getByRole("dialog", { name: "You're in North Studio" });
  await welcome.waitFor();
  expect(await welcome.locator(".team-welcome__initials").textContent()).toBe("NS");
  await welcome.getByRole("button", { name: "Look around" }).click();
  expect(await page.locator(row).count()).toBe(0);
  expect(await page.textContent(".shell-list__stale")).toContain("Your response was saved. Your Inbox may be out of date.");
  await page.click(".shell-list__stale button");
  await page.waitForFunction(() => !document.querySelector(".shell-list__stale"));
  expect(await page.locator(row).count()).toBe(0);
  await page.close();
});

test("a fresh conversation starts with the agent picked in the second step, and opens", async () => {
  const page = await openShell();
  await page.click('.shell-rail__entry[data-section="direct"]');
  await page.click(".shell-new__button");
  // No host, so no folder conversation.
  expect(await page.locator(".shell-new__item > span:first-child").allTextContents()).toEqual(["New conversation", "Off the record", "Fresh"]);
  await page.click('.shell-new__item[data-new="fresh"]');
  expect(await page.textContent(".shell-new__step")).toBe("Fresh with…");
  // The default agent leads the second step.
  expect(await page.locator("[data-new-agent]").first().getAttribute("data-new-agent")).toBe("agent-ovra");
  await page.click('[data-new-agent="agent-scout"]');
  await page.waitForSelector('.shell-frame[data-target^="dm:session-new-"]');
  expect((await requestsFor("createSession")).map((request) => request.body)).toEqual([{ agent_id: "agent-scout", memory_policy: "fresh" }]);
  await page.close();
});

test("a new thread without a title is called New thread; rename and delete change only on a real answer", async () => {
  const page = await openShell();
  const answers: (string | boolean)[] = ["", "   ", "Lisbon in May", false, true];
  page.on("dialog", (dialog) => {
    const answer = answers.shift();
    if (answer === false) void dialog.dismiss();
    else void dialog.accept(typeof answer === "string" ? answer : undefined);
  });
  await page.click('.shell-rail__channel[data-channel="channel-launch"]');
  await page.waitForSelector('.shell-list[data-section=channel] .shell-row[data-row="thread-plan"]');
  await page.click(".shell-list__new-thread");
  await page.waitForSelector('.shell-frame[data-target="channel:thread-new-1"]');
  expect((await requestsFor("createThread")).map((request) => request.body)).toEqual([{ title: "New thread" }]);
  await page.waitForSelector('.shell-row[data-row="thread-new-1"]');

  await page.click('.shell-rail__entry[data-section="direct"]');
  await page.click('.shell-row[data-row="session-trip"]');
  await page.waitForSelector('.shell-frame[data-target="dm:session-trip"]');
  await page.click(".shell-list__rename"); // "   ": nothing changes
  await page.click(".shell-list__rename"); // a new title
  await page.waitForFunction(() => document.querySelector('.shell-row[data-row="session-trip"]')?.textContent?.includes("Lisbon in May"));
  expect((await requestsFor("updateSession")).map((request) => request.body)).toEqual([{ title: "Lisbon in May" }]);
  await page.click(".shell-list__delete"); // declined
  expect(await frameAttribute(page, "data-target")).toBe("dm:session-trip");
  await page.click(".shell-list__delete"); // confirmed
  await page.waitForSelector('.shell-frame[data-target=""]');
  await page.waitForFunction(() => !document.querySelector('.shell-row[data-row="session-trip"]'));
  expect((await requestsFor("deleteSession")).length).toBe(1);
  await page.close();
});

test("a narrow window shows one pane, the rail in a drawer and the bottom tabs with the unread dot", async () => {
  const page = await openShell({ width: 600 });
  await page.waitForSelector('.shell-frame[data-layout="narrow"]');
  expect(await page.locator(".shell-rail").count()).toBe(0);
  expect(await page.locator(".shell-tabs__tab").allTextContents()).toEqual(["Inbox", "Channels", "Direct", "Agents"]);
  await page.waitForSelector('.shell-tabs__tab[data-tab="inbox"] .shell-tabs__dot');
  await page.click(".shell-bar__menu");
  await page.click('.shell-drawer .shell-rail__entry[data-section="direct"]');
  // Choosing closes the drawer; opening a conversation replaces the list.
  await page.waitForFunction(() => !document.querySelector(".shell-drawer"));
  await page.click('.shell-row[data-row="session-trip"]');
  await page.waitForSelector('.shell-frame[data-target="dm:session-trip"] .shell-main');
  expect(await page.locator(".shell-list").count()).toBe(0);
  await page.close();
});

test("a team's channel lists its threads; a team thread that cannot start says why in an alert", async () => {
  const page = await openShell();
  const alerts: string[] = [];
  page.on("dialog", (dialog) => {
    if (dialog.type() === "alert") alerts.push(dialog.message());
    void (dialog.type() === "prompt" ? dialog.accept("Shifts") : dialog.accept());
  });
  // An owned team with neither agents nor channels is marked for setting up; one in use has its gear.
  await page.waitForSelector('.shell-rail__team[data-team="team-night"] [data-setup="true"]');
  expect(await page.locator('.shell-rail__team[data-team="team-crew"] [data-setup]').count()).toBe(0);

  await page.click('.shell-rail__entry[data-team-channels="team-crew"]');
  await page.click('.shell-row[data-row="team-channel:team-channel-deck"]');
  await page.waitForSelector('.shell-list[data-section=team_channel] .shell-row[data-row="team-thread-rota"]');

  await site.server.controls.reply({ operation: "teamChannels.createThread", status: 409, body: { detail: "Connected to a group.", code: "channels.connected" }, times: 1 });
  await site.server.controls.reply({ operation: "teamChannels.createThread", status: 500, body: { detail: "The disk is full." }, times: 1 });
  await page.click(".shell-list__new-thread");
  await expect.poll(() => alerts.length).toBe(1);
  await page.click(".shell-list__new-thread");
  await expect.poll(() => alerts.length).toBe(2);
  expect(alerts).toEqual(["This channel is connected to a WhatsApp group: write from the group.", "The thread could not be started: The disk is full."]);
  expect(await frameAttribute(page, "data-target")).toBe("");

  await page.click(".shell-list__new-thread");
  await page.waitForSelector('.shell-frame[data-target^="team_thread:team-thread-new-"]');
  await page.waitForSelector('.shell-row[data-row^="team-thread-new-"]');
  await page.close();
});

test("the rail's settings show this device's notification choices, and the administrative tabs only to an administrator", async () => {
  const tabsOf = (page: Page) => page.$$eval(".settings-modal__tab", (tabs) => tabs.map((tab) => tab.textContent));
  // The demo person starts as an administrator; first as someone who is not.
  await site.server.controls.role("member");
  const page = await openShell();
  await page.click('.shell-rail__entry[data-section="settings"]');
  await page.waitForSelector(".settings-modal__tab");
  expect(await tabsOf(page)).not.toContain("People");
  await page.click('.settings-modal__tab:text-is("Notifications")');
  // The device's preferences are editable here, not only described.
  await page.waitForSelector('.settings-modal__content button:text-is("Test sound")');
  await page.close();

  await site.server.controls.reply({ operation: "getMe", status: 200, body: { id: "user-ana", display_name: "Ana Rivera", email: "ana@example.com", role: "admin" } });
  const admin = await openShell();
  await admin.click('.shell-rail__entry[data-section="settings"]');
  await admin.waitForSelector('.settings-modal__tab:text-is("People")', { timeout: 10000 });
  await admin.close();
});

test("a file attached in a direct conversation reaches the server with the message, and the composer stops the turn it starts", async () => {
  const page = await openShell();
  await openTrip(page);
  const plan = Buffer.from("%PDF-1.4 the fado night plan");
  await page.setInputFiles(".shell-composer input[type=file]", { name: "plan.pdf", mimeType: "application/pdf", buffer: plan });
  await page.waitForSelector(".shell-composer .kit-attachment-chip:has-text('plan.pdf')");
  // A turn slow enough to be stopped while it streams.
  await site.server.controls.turn({
    session_id: "session-trip",
    chunks: [
      { type: "content_start" },
      { type: "content_delta", content: "Reading the plan" },
      ...Array.from({ length: 200 }, () => ({ type: "content_delta", content: " …", delay_ms: 100 })),
      { type: "complete", metadata: {} },
    ],
  });
  await page.fill(".shell-composer__input", "Here is the plan.");
  await page.click(".shell-composer__send");
  const trip = () => site.server.store.data.messages.filter((message) => message.session_id === "session-trip");
  await expect.poll(() => trip().at(-1)?.metadata?.attachments, { timeout: 5000 }).toEqual([{ kind: "pdf", name: "plan.pdf", path: "uploads/plan.pdf" }]);
  expect(trip().at(-1)?.content).toBe("Here is the plan.");
  expect(site.server.store.readFile("session-trip", "uploads/plan.pdf")).toEqual(plan);
  expect(await page.locator(".shell-composer .kit-attachment-chip").count()).toBe(0);

  await page.waitForFunction(() => document.querySelector(".shell-feed")?.textContent?.includes("Reading the plan"), null, { timeout: 10000 });
  await page.click(".shell-composer__stop", { timeout: 5000 });
  // Stopped and kept: the part written so far is stored as the answer.
  await expect.poll(() => trip().at(-1), { timeout: 5000 }).toMatchObject({ role: "assistant", content: expect.stringMatching(/^Reading the plan/), metadata: { stopped: "keep" } });
  // Well before the turn would have ended by itself.
  expect(trip().at(-1)!.content.length).toBeLessThan("Reading the plan".length + 100);
  await page.close();
});
