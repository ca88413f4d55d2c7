import { describe, expect, test } from "vitest";
import { normaliseDomains } from "./allowedDomains";
import { EMPTY_CREDENTIAL_FORM, encodeCredential, type CredentialForm } from "./credentialForm";
import { modelKey, splitModelKey } from "./modelChoice";
import { serviceAddressToSend } from "./serviceAddress";
import { hintExample, vendorOffered } from "./serviceForm";
import { retentionDays } from "./retentionDays";
import { openingTab, visibleTabs } from "./settingsTabs";

describe("the tabs", () => {
  const person = { hostTabIds: ["computer"], isAdmin: false, whatsappEnabled: false, usageEnabled: true };

  test("come host tabs first, then the built-in ones this person may see, in order", () => {
    expect(visibleTabs(person)).toEqual([
      "host:computer", "language", "teams", "models", "voice", "services", "notifications", "diagnostics",
      "email", "calendar", "credentials", "connected", "usage",
    ]);
    expect(visibleTabs({ ...person, hostTabIds: [], isAdmin: true, whatsappEnabled: true })).toContain("background");
  });

  test.each([
    ["a pending target wins", { targetTab: "email", pendingSystem: "s1", pendingTab: "calendar", remembered: "voice" }, person, "email"],
    ["a pending system opens connected apps", { pendingSystem: "s1", pendingTab: "calendar" }, person, "connected"],
    ["a pending tab", { pendingTab: "calendar", remembered: "voice" }, person, "calendar"],
    ["the remembered tab", { remembered: "voice" }, person, "voice"],
    ["a remembered host tab", { remembered: "host:computer" }, person, "host:computer"],
    ["an administrator's tab is not opened for someone else", { remembered: "people" }, person, "host:computer"],
    ["but is for an administrator", { remembered: "people" }, { ...person, isAdmin: true }, "people"],
    ["a host tab that is gone", { remembered: "host:old" }, person, "host:computer"],
    ["nothing without a host", { remembered: "host:old" }, { ...person, hostTabIds: [] }, "models"],
    ["a tab still being asked about", { remembered: "whatsapp" }, person, "whatsapp"],
  ])("opening: %s", (_, request, audience, tab) => {
    expect(openingTab(request, audience)).toBe(tab);
  });
});

test.each([
  ["HTTPS://API.Example.com/v1/x, api.example.com:8443 other.org", ["api.example.com", "other.org"]],
  ["  ", []],
  ["ftp://host.dev\nhost.dev", ["host.dev"]],
])("allowed domains %j become %j", (text, hosts) => {
  expect(normaliseDomains(text)).toEqual(hosts);
});

test.each([
  ["openai:gpt-4o", { providerId: "openai", model: "gpt-4o" }],
  ["local:llama3:8b", { providerId: "local", model: "llama3:8b" }],
  ["", { providerId: "", model: "" }],
])("the model key %j splits into %j and joins back", (key, choice) => {
  expect(splitModelKey(key)).toEqual(choice);
  expect(modelKey(choice.providerId, choice.model)).toBe(key);
});

describe("a new credential", () => {
  const form = (changes: Partial<CredentialForm>): CredentialForm => ({ ...EMPTY_CREDENTIAL_FORM, name: "Vault", ...changes });

  test.each([
    [form({ value: "sk-1", domains: "Api.Example.com/x" }), { value: "sk-1", metadata: { allowed_hosts: ["api.example.com"] } }],
    [form({ value: "sk-1" }), { value: "sk-1" }],
    [form({ type: "basic_auth", username: " ana ", password: "p:w" }), { value: "ana:p:w" }],
    [form({ type: "token_login", username: "ana", password: "pw" }), { value: "ana:pw" }],
    [
      form({ type: "browser_login", username: "ana", password: "pw", origin: "https://shop.example" }),
      { value: '{"username":"ana","password":"pw"}', metadata: { origin: "https://shop.example" } },
    ],
  ])("stores %j as %j", (input, stored) => {
    const encoded = encodeCredential(input);
    expect(encoded.ok && encoded.body).toMatchObject({ name: "Vault", credential_type: input.type, ...stored });
    if (encoded.ok && !("metadata" in stored)) expect(encoded.body).not.toHaveProperty("metadata");
  });

  test.each([
    [form({ value: "" }), "missing"],
    [form({ name: " ", value: "x" }), "missing"],
    [form({ type: "basic_auth", username: "ana", password: "" }), "missing"],
    [form({ type: "basic_auth", username: "an:a", password: "pw" }), "colonInUsername"],
    [form({ type: "token_login", username: "an:a", password: "pw" }), "colonInUsername"],
    [form({ type: "browser_login", username: "ana", password: "pw" }), "missing"],
  ])("refuses %j (%s)", (input, problem) => {
    expect(encodeCredential(input)).toEqual({ ok: false, problem });
  });
});

test.each([
  [{ isAdmin: false, editing: false, needsKey: false, address: "https://stt.me", defaultAddress: "https://d" }, "https://stt.me"],
  [{ isAdmin: false, editing: false, needsKey: false, address: "https://d", defaultAddress: "https://d" }, undefined],
  [{ isAdmin: false, editing: false, needsKey: false, address: " ", defaultAddress: "https://d" }, undefined],
  [{ isAdmin: false, editing: true, needsKey: true, address: "https://x", defaultAddress: "https://d" }, undefined],
  [{ isAdmin: true, editing: false, needsKey: true, address: "https://x", defaultAddress: "https://d" }, "https://x"],
  [{ isAdmin: true, editing: false, needsKey: true, address: "https://d", defaultAddress: "https://d" }, undefined],
  [{ isAdmin: true, editing: true, needsKey: true, address: "", defaultAddress: "https://d" }, ""],
])("a service address from %j sends %j", (input, sent) => {
  expect(serviceAddressToSend(input)).toBe(sent);
});

describe("service vendors", () => {
  test.each([
    ["Model name (e.g. whisper-large-v3)", "whisper-large-v3"],
    ["Region; e.g. eu-west-1; or leave empty", "eu-west-1"],
    ["No example here", ""],
    [undefined, ""],
  ])("the hint %j gives the placeholder %j", (hint, placeholder) => {
    expect(hintExample(hint)).toBe(placeholder);
  });

  test.each([
    ["ovra-voice-stt", false, false],
    ["ovra-voice-tts", true, true],
    ["deepgram", false, true],
  ])("the vendor %s is offered (administrator %s): %s", (id, isAdmin, offered) => {
    expect(vendorOffered(id, isAdmin)).toBe(offered);
  });
});

test.each([
  ["-3", "0"],
  ["12", "12"],
  [" 7 ", "7"],
  ["400", "365"],
  ["2.5", "0"],
  ["a week", "0"],
  ["", "0"],
])("retention typed as %j is saved as %j", (typed, saved) => {
  expect(retentionDays(typed)).toBe(saved);
});
