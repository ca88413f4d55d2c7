// @vitest-environment node
import { beforeEach, describe, expect, test } from "vitest";
import { useStandInServer } from "../testing/standInServer";

const stand = useStandInServer();
// The demo person starts as an administrator; these are the rules for everyone else.
beforeEach(() => stand.server.controls.role("member"));

async function call(method: string, path: string, body?: unknown) {
  const init: RequestInit = { method, headers: { "Content-Type": "application/json" } };
  if (body !== undefined) init.body = JSON.stringify(body);
  const response = await fetch(`${stand.server.origin}/api${path}`, init);
  const text = await response.text();
  return { status: response.status, body: text === "" ? undefined : JSON.parse(text), text, type: response.headers.get("content-type") };
}

describe("credentials", () => {
  test("a stored secret is never read back, in the reply or the list, and deleting removes it", async () => {
    const stored = await call("POST", "/credentials", { name: "jira", credential_type: "basic_auth", service: "Jira", value: "ana:hunter2-secret" });
    expect(stored.status).toBe(201);
    const listed = await call("GET", "/credentials");
    for (const text of [stored.text, listed.text]) {
      expect(text).not.toContain("hunter2-secret");
      expect(text).not.toContain("ghp_demo");
    }
    expect(listed.body.credentials.map((credential: { name: string }) => credential.name)).toEqual(["github", "jira"]);
    expect((await call("DELETE", "/credentials/jira")).status).toBe(204);
    expect((await call("GET", "/credentials")).body.credentials).toHaveLength(1);
  });

  const refusals: [string, unknown, number][] = [
    ["no name", { name: " ", credential_type: "api_key", value: "v" }, 422],
    ["a name taken", { name: "github", credential_type: "api_key", value: "v" }, 409],
    ["no value", { name: "x", credential_type: "api_key", value: "" }, 422],
    ["an unknown type", { name: "x", credential_type: "magic", value: "v" }, 422],
    ["a pair without its password", { name: "x", credential_type: "token_login", value: "ana:" }, 422],
    ["a browser login without an origin", { name: "x", credential_type: "browser_login", value: '{"username":"a","password":"b"}' }, 422],
    ["hosts that are not bare", { name: "x", credential_type: "api_key", value: "v", metadata: { allowed_hosts: ["https://A.com/x"] } }, 422],
  ];
  test.each(refusals)("a credential with %s is refused", async (_name, body, status) => {
    expect((await call("POST", "/credentials", body)).status).toBe(status);
  });

  test("grants name known agents only", async () => {
    expect((await call("PUT", "/credentials/github/grants", { agent_ids: ["agent-gone"] })).status).toBe(404);
    expect((await call("PUT", "/credentials/github/grants", { agent_ids: [] })).body).toEqual({ granted_agents: [] });
  });
});

describe("account settings", () => {
  test("a refused field leaves every field of the change unwritten, and a reset starts over", async () => {
    expect((await call("PATCH", "/settings", { voice_en: "en-miles", voice_es: "es-nobody" })).status).toBe(422);
    expect((await call("GET", "/settings")).body.voice_en).toBe("");
    expect((await call("PATCH", "/settings", { voice_en: "en-miles", voice_speed: "0.6" })).body).toMatchObject({ voice_en: "en-miles", voice_speed: "0.60" });
    await stand.server.controls.reset();
    expect((await call("GET", "/settings")).body).toMatchObject({ voice_en: "", voice_speed: "1.00" });
  });

  const refusals: [string, Record<string, unknown>, number][] = [
    ["an unknown field", { colour: "red" }, 422],
    ["a service of another kind", { stt_service: "service-voice-tts" }, 422],
    ["the server's default, by someone who is no administrator", { instance_stt_service: "" }, 403],
    ["a background model, likewise", { title_generation_model: "llama3:8b" }, 403],
    ["a speed off the scale", { voice_speed: "3" }, 422],
  ];
  test.each(refusals)("%s is refused", async (_name, body, status) => {
    expect((await call("PATCH", "/settings", body)).status).toBe(status);
  });
});

describe("services", () => {
  test("a person's own service needs a public address, and a keyed vendor takes none", async () => {
    const searx = { name: "Home search", kind: "search", adapter: "searxng", options: {} };
    for (const url of ["http://localhost:8080", "http://192.168.1.4", "http://10.0.0.2", "ftp://searx.example.com"]) {
      expect((await call("POST", "/services", { ...searx, url })).status, url).toBe(422);
    }
    const created = await call("POST", "/services", { ...searx, url: "https://search.example.com" });
    expect([created.status, created.body.url, created.body.shared]).toEqual([201, "https://search.example.com", false]);
    const keyed = { name: "Brave", kind: "search", adapter: "brave-search", options: {}, key_name: "brave (personal)" };
    expect((await call("POST", "/services", { ...keyed, url: "https://example.com" })).status).toBe(422);
    expect((await call("POST", "/services", { ...keyed, key_name: undefined })).status).toBe(422);
  });

  test("a pasted key is kept and never read back; a vendor the server runs is for administrators", async () => {
    const created = await call("POST", "/services", { name: "Brave", kind: "search", adapter: "brave-search", options: {}, key: "BSA-secret-42" });
    expect(created.body.has_key).toBe(true);
    const keys = await call("GET", "/services/keys?shared=false&adapter=brave-search");
    for (const text of [created.text, keys.text, (await call("GET", "/services")).text]) expect(text).not.toContain("BSA-secret-42");
    expect(keys.body.keys).toHaveLength(2);
    expect((await call("POST", "/services", { name: "Mine", kind: "stt", adapter: "ovra-voice-stt", options: {} })).status).toBe(403);
    expect((await call("PATCH", "/services/service-voice-stt", { name: "Renamed" })).status).toBe(403);
  });

  test("deleting a chosen service returns the person to the instance default", async () => {
    await call("PATCH", "/settings", { search_service: "service-searx" });
    await call("DELETE", "/services/service-searx");
    expect((await call("GET", "/settings")).body.search_service).toBe("");
  });
});

describe("voices", () => {
  test("a preview is a WAV file for an offered voice only", async () => {
    const response = await fetch(`${stand.server.origin}/api/tts/preview`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ language: "es", speaker: "es-mateo", speed: 0.6 }),
    });
    expect(response.headers.get("content-type")).toBe("audio/wav");
    expect(Buffer.from(await response.arrayBuffer()).subarray(0, 4).toString()).toBe("RIFF");
    expect((await call("POST", "/tts/preview", { language: "en", speaker: "es-mateo" })).status).toBe(422);
    expect((await call("POST", "/tts/preview", { language: "fr", speaker: "" })).status).toBe(422);
  });

  test("a profile's new name is trimmed and at most 40 characters", async () => {
    expect((await call("PATCH", "/voice/profiles/profile-ana", { name: "x".repeat(41) })).status).toBe(422);
    expect((await call("PATCH", "/voice/profiles/profile-ana", { name: "  Ana R.  " })).body.name).toBe("Ana R.");
  });
});

test("an improvement reverts once, and one without a commit not at all", async () => {
  expect((await call("POST", "/improvements/improvement-tram/revert")).body.status).toBe("reverted");
  expect((await call("POST", "/improvements/improvement-tram/revert")).status).toBe(409);
  expect((await call("POST", "/improvements/improvement-old/revert")).status).toBe(409);
});

describe("shared provider keys", () => {
  test("are for administrators only, keep their service, and never give their value back", async () => {
    expect((await call("GET", "/admin/credentials")).status).toBe(403);
    const user = stand.server.store.data.user as { role?: string };
    const role = user.role;
    user.role = "admin";
    try {
      const added = await call("PUT", "/admin/credentials/mail-relay", { value: "relay-secret-1", service: "Mail" });
      expect(added.status).toBe(200);
      await call("PUT", "/admin/credentials/mail-relay", { value: "relay-secret-2" });
      const listed = await call("GET", "/admin/credentials");
      expect(listed.text).not.toContain("relay-secret");
      expect(listed.body.credentials).toContainEqual({ name: "mail-relay", service: "Mail", used_by: [] });
      expect((await call("PUT", "/admin/credentials/mail-relay", { value: "" })).status).toBe(422);
      expect((await call("DELETE", "/admin/credentials/mail-relay")).status).toBe(204);
      expect((await call("DELETE", "/admin/credentials/mail-relay")).status).toBe(404);
    } finally {
      user.role = role;
    }
  });
});
