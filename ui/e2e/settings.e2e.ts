import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

// The settings dialog of the real shell, in Chromium, against the stand-in server.

const site = useStandInSite({ browserArgs: ["--autoplay-policy=no-user-gesture-required"] });

async function openSettings(page: Page): Promise<void> {
  await page.waitForSelector('.shell-frame[data-lists-loaded="true"]', { timeout: 15000 });
  await page.click('.shell-rail__entry[data-section="settings"]');
  await page.waitForSelector(".settings-modal__tab.is-active");
}

async function shellPage(): Promise<Page> {
  // These are a member's settings; the demo person starts as an administrator.
  await site.server.controls.role("member");
  const page = await site.browser.newPage();
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await openSettings(page);
  return page;
}

const tab = (page: Page, label: string) => page.click(`.settings-modal__tab:text-is("${label}")`);

/** The requests the server received for one operation, with their bodies. */
async function sent(operation: string) {
  return (await site.server.controls.received()).requests.filter((request) => request.operation === operation);
}

test("a language chosen is saved to the account and is the one shown after a reload", async () => {
  const page = await shellPage();
  await tab(page, "Language · Idioma");
  // A click, not check(): the radio follows the account, so it turns only once the save
  // has answered, which on a loaded machine is after check() looks.
  await page.getByRole("radio", { name: "Español" }).click();
  // The dialog speaks Spanish once the account holds the choice.
  await page.waitForSelector('.settings-modal__tab:text-is("Idioma · Language")');
  expect((await sent("updateSettings")).map((request) => request.body)).toEqual([{ language: "es" }]);
  await page.reload();
  // The tab last shown opens again, with the account's language read back.
  await openSettings(page);
  expect(await page.textContent(".settings-modal__tab.is-active")).toBe("Idioma · Language");
  expect(await page.getByRole("radio", { name: "Español" }).isChecked()).toBe(true);
  await page.close();
});

test("a credential is added with its domains, listed without its secret, and deleted only once confirmed", async () => {
  const page = await shellPage();
  await tab(page, "Credentials");
  const form = page.locator(".settings-credential-form");
  await form.getByLabel("Name").fill("stripe");
  await form.getByLabel("Secret value").fill("sk_live_hidden_42");
  await form.getByLabel("Allowed domains (optional)").fill("HTTPS://API.Stripe.com/v1, api.stripe.com:443 files.stripe.com");
  await form.getByRole("button", { name: "Add" }).click();
  const row = page.locator(".settings-credential", { hasText: "stripe" });
  await row.getByText("api.stripe.com, files.stripe.com").waitFor();
  expect(await page.locator(".settings-modal").textContent()).not.toContain("sk_live_hidden_42");
  const listed = (await page.evaluate(async () => (await fetch("/api/credentials")).text())) as string;
  expect(listed).toContain("files.stripe.com");
  expect(listed).not.toContain("sk_live_hidden_42");

  // Declining the question sends nothing; accepting it removes the credential.
  page.once("dialog", (dialog) => void dialog.dismiss());
  await row.getByRole("button", { name: "Delete" }).click();
  expect(await sent("deleteCredential")).toEqual([]);
  page.once("dialog", (dialog) => {
    expect(dialog.message()).toContain('"stripe"');
    void dialog.accept();
  });
  await row.getByRole("button", { name: "Delete" }).click();
  await row.waitFor({ state: "detached" });
  expect((await sent("deleteCredential")).map((request) => request.path)).toEqual(["/api/credentials/stripe"]);
  await page.close();
});

test("a person's own service sends its address only when it says something, and a private one is refused", async () => {
  const page = await shellPage();
  await tab(page, "Services");
  const search = page.locator(".settings-section", { has: page.locator('h3:text-is("Web search")') });
  await search.getByRole("button", { name: "Add a service" }).click();
  const form = search.locator(".settings-service-form");
  await form.getByLabel("Name").fill("Searx at home");
  await form.getByLabel("Vendor").selectOption("searxng");
  expect(await form.getByText("Your own service must use a public address.").count()).toBe(1);
  // The vendor's own address is its default: it is not sent.
  await form.getByLabel("Address").fill("https://searx.example.org");
  await form.getByRole("button", { name: "Save" }).click();
  await search.locator("strong", { hasText: "Searx at home" }).waitFor();
  const created = await sent("createService");
  expect(created.map((request) => "url" in (request.body as object))).toEqual([false]);

  await search.getByRole("button", { name: "Add a service" }).click();
  await form.getByLabel("Name").fill("Lab search");
  await form.getByLabel("Vendor").selectOption("searxng");
  await form.getByLabel("Address").fill("http://192.168.1.20:8888");
  await form.getByRole("button", { name: "Save" }).click();
  await page.locator(".settings-modal__error", { hasText: "Your own service must use a public address." }).waitFor();
  expect((await sent("createService")).at(-1)!.body).toMatchObject({ url: "http://192.168.1.20:8888" });
  await page.close();
});

test("voices list from the server, a choice is saved, and a preview plays and releases its sample", async () => {
  const page = await site.browser.newPage();
  await page.addInitScript((key) => {
    localStorage.setItem("ovra_api_key", key);
    const log = { created: 0, revoked: 0, ended: 0 };
    (window as unknown as { __preview: typeof log }).__preview = log;
    const create = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (blob) => {
      log.created += 1;
      return create(blob);
    };
    URL.revokeObjectURL = (url) => {
      log.revoked += 1;
      revoke(url);
    };
    // The preview's audio element is never in the document: count its ends where it plays.
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {
      this.addEventListener("ended", () => (log.ended += 1));
      return play.call(this);
    };
  }, DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/shell.html`);
  await openSettings(page);
  await tab(page, "Voice");
  const english = page.locator(".settings-voice").first();
  expect(await english.locator("option").allTextContents()).toEqual(["Default", "Aria", "Miles"]);
  await english.locator("select").selectOption("en-miles");
  await english.getByRole("button", { name: "Listen" }).click();
  await page.waitForFunction(() => {
    const log = (window as unknown as { __preview: { ended: number; revoked: number } }).__preview;
    return log.ended === 1 && log.revoked === 1;
  });
  expect(await page.evaluate(() => (window as unknown as { __preview: unknown }).__preview)).toEqual({ created: 1, revoked: 1, ended: 1 });
  expect(await page.getByText("The sample couldn't be played.").count()).toBe(0);
  expect((await sent("updateSettings")).map((request) => request.body)).toEqual([{ voice_en: "en-miles" }]);
  expect((await sent("previewVoice")).map((request) => request.body)).toEqual([{ language: "en", speaker: "en-miles", speed: 1 }]);
  await page.close();
});
