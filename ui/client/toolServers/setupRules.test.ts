import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import { canConnect, connectFailure, looksLikeAddress, messageText, probeRefusal, updatedLater, type ConnectState } from "./setupRules";

const es = (key: string, values?: Record<string, string | number>) => translate("es", key, values);
const en = (key: string, values?: Record<string, string | number>) => translate("en", key, values);

describe("the address check before probing", () => {
  test.each([
    ["https://tracker.example.com/mcp", true],
    ["  HTTP://10.0.0.5:8080/mcp ", true],
    ["https://", false],
    ["tracker.example.com/mcp", false],
    ["ftp://tracker.example.com", false],
    ["https://tracker.example.com/my mcp", false],
  ])("%s passes: %s", (address, passes) => {
    expect(looksLikeAddress(address)).toBe(passes);
  });
});

describe("a refused probe", () => {
  test.each([
    ["This address is on a private network. Only the administrator can connect one.", "https://10.0.0.5/mcp", "connect.setup.private"],
    ["This address is on a private network. Only the administrator can connect one", "https://10.0.0.5/mcp", "connect.setup.blocked"],
    ["Take the user name and password out of the address. Use a stored credential instead.", "https://a:b@x.example/mcp", "connect.setup.userinfo"],
    ["x.example answered with a redirect; Ovra doesn't follow redirects for that request.", "https://x.example/mcp", "connect.setup.redirect"],
    ["Ovra only connects over https; http://plain.example:8080 isn't allowed.", "http://plain.example:8080/mcp", "connect.setup.https"],
    ["Ovra only connects over https; http://other.example isn't allowed.", "http://plain.example:8080/mcp", "connect.setup.blocked"],
    ["Ovra only connects over https; https://plain.example isn't allowed.", "https://plain.example/mcp", "connect.setup.blocked"],
    ["Something else entirely.", "https://x.example/mcp", "connect.setup.blocked"],
    ["x.example answered with a redirect.", "https://x.example/mcp", "connect.setup.blocked"],
  ])("%s for %s shows %s", (sentence, address, key) => {
    expect(probeRefusal(sentence, address).key).toBe(key);
  });

  test("is shown in the person's language", () => {
    const refusal = probeRefusal("Ovra only connects over https; http://plain.example:8080 isn't allowed.", "http://plain.example:8080/mcp");
    expect(messageText(refusal, es)).toBe("Ovra solo se conecta por https; http://plain.example:8080 no está permitido.");
  });
});

describe("a failed connect", () => {
  const address = "https://tracker.example.com/mcp";
  test.each([
    ["tracker.example.com refused the credential (HTTP 403). Nothing was saved.", true, "tracker.example.com rechazó la credencial (HTTP 403). No se guardó nada."],
    ["tracker.example.com refused the credential (HTTP 500). Nothing was saved.", false, null],
    ["Couldn't reach tracker.example.com (connection refused). Nothing was saved.", true, "No se pudo llegar a tracker.example.com (conexión rechazada). No se guardó nada."],
    ["Couldn't reach tracker.example.com (it was sad). Nothing was saved.", false, null],
    ["tracker.example.com answered, but not as an MCP server. Nothing was saved.", true, "tracker.example.com respondió, pero no como un servidor MCP. No se guardó nada."],
    ["Internal Server Error", false, null],
    ["", false, null],
  ])("%s is definite: %s", (sentence, definite, spanish) => {
    const failure = connectFailure(sentence, address);
    expect(failure.definite).toBe(definite);
    if (spanish) expect(messageText(failure.message, es)).toBe(spanish);
    else expect(failure.message.key).toBe("connect.setup.unknown");
  });

  test("the English sentences the server sends are the catalog's", () => {
    expect(en("connect.setup.timeout", { host: "x" })).toBe("x didn't finish answering within 60 seconds. Nothing was saved.");
  });
});

describe("when Connect may be pressed", () => {
  const ready: ConnectState = {
    running: false,
    probedAddress: "https://tracker.example.com/mcp",
    probing: false,
    refused: false,
    authKind: "none",
    name: "Tracker",
    address: " https://tracker.example.com/mcp ",
    credentials: null,
    credential: null,
  };
  const header: Partial<ConnectState> = { authKind: "header", credentials: { loaded: true, durable: true }, credential: { id: "github", allowed: true } };
  test.each<[string, Partial<ConnectState>, boolean]>([
    ["no sign-in, all checked", {}, true],
    ["a stored credential, allowed", header, true],
    ["while connecting", { running: true }, false],
    ["before any probe", { probedAddress: null }, false],
    ["while probing", { probing: true }, false],
    ["a refused probe", { refused: true }, false],
    ["the address changed after the probe", { address: "https://tracker.example.com/mcp2" }, false],
    ["an empty name", { name: "   " }, false],
    ["sign in", { authKind: "oauth" }, false],
    ["credentials still loading", { ...header, credentials: { loaded: false, durable: true } }, false],
    ["no durable key", { ...header, credentials: { loaded: true, durable: false } }, false],
    ["no credential chosen", { ...header, credential: null }, false],
    ["a credential not allowed for the host", { ...header, credential: { id: "github", allowed: false } }, false],
  ])("%s: %s", (_case, change, enabled) => {
    expect(canConnect({ ...ready, ...change })).toBe(enabled);
  });
});

describe("whether a re-read is later than the write", () => {
  test.each([
    ["2026-01-02T10:00:00.000001+00:00", "2026-01-02T10:00:00.000002+00:00", true],
    ["2026-01-02T10:00:00.000002+00:00", "2026-01-02T10:00:00.000002+00:00", false],
    ["2026-01-02T10:00:00.000002+00:00", "2026-01-02T10:00:00.000001+00:00", false],
    ["2026-01-02T10:00:00Z", "2026-01-02T10:00:01Z", true],
    ["2026-01-02T10:00:00Z", "2026-01-02T10:00:00.000+00:00", false],
    ["2026-01-02T11:00:00+01:00", "2026-01-02T10:00:00.500000+00:00", true],
    [null, "2026-01-02T10:00:00Z", false],
    ["garbage", "2026-01-02T10:00:00Z", false],
  ])("%s then %s: %s", (before, after, later) => {
    expect(updatedLater(before, after)).toBe(later);
  });
});
