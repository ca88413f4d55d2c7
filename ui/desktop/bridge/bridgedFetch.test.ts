import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { apiClient } from "../../client/api/apiClient";
import { getTransport, setTransport } from "../../client/api/transport";
import { setCurrentLanguage } from "../../client/i18n/currentLanguage";
import { createBridgeTransport } from "./bridgeTransport";
import { deferred } from "../../testing/fakeTransport";
import { fakeCommands, type FakeCommands } from "../../testing/fakeCommands";

const MiB8 = 8 * 1024 * 1024;
const decoded = (text: unknown) => new Uint8Array(Buffer.from(String(text), "base64"));
const b64 = (bytes: Uint8Array | string) => Buffer.from(bytes).toString("base64");

// jsdom's own atob and btoa are written in script and take seconds for 8 MiB; the page's
// engine has native ones. The node versions give the same text; the decoder refuses what
// is not Base64, as the engine's does.
beforeAll(() => {
  globalThis.btoa = (text: string) => Buffer.from(text, "latin1").toString("base64");
  globalThis.atob = (text: string) => {
    if (!/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 === 1) {
      throw new DOMException("Not Base64.", "InvalidCharacterError");
    }
    return Buffer.from(text, "base64").toString("latin1");
  };
});

const sameBytes = (a: Uint8Array, b: Uint8Array) => Buffer.from(a).equals(Buffer.from(b));

let fake: FakeCommands;
let fetch: (address: string, options?: RequestInit) => Promise<Response>;

const pageTransport = getTransport();
afterEach(() => setTransport(pageTransport));

beforeEach(() => {
  setCurrentLanguage("en");
  fake = fakeCommands();
  fake.script("ovra.http", () => ({ ok: true, status: 200, headers: { "content-type": "text/plain" } }));
  fetch = createBridgeTransport(fake.commands).fetch;
});

function httpCall(index = 0) {
  return fake.calls.filter((call) => call.op === "ovra.http")[index]!.params;
}

function end(request: unknown, extra: Record<string, unknown> = {}) {
  fake.push({ event: "ovra.http.end", request, ...extra });
}

describe("the request sent to the agent", () => {
  test.each([
    ["/api/items?limit=5&x=1", "/api/items", "limit=5&x=1"],
    ["/api/a?b?c", "/api/a", "b?c"],
    ["/api/plain", "/api/plain", ""],
    ["/api/empty?", "/api/empty", ""],
  ])("%s is split at the first question mark", async (address, path, query) => {
    await fetch(address);
    expect(httpCall()).toMatchObject({ path, query });
  });

  test("resets the agent once, then sends id, upper-case method and lower-case headers", async () => {
    await fetch("/api/one", { method: "post", headers: { "X-Thing": "1", Accept: "a/b" }, body: "hi" });
    await fetch("/api/two");
    expect(fake.ops()).toEqual(["ovra.reset", "ovra.http", "ovra.http"]);
    expect(fake.calls[0]!.params).toEqual({});
    const first = httpCall(0);
    expect(first).toEqual({
      request: first.request,
      method: "POST",
      path: "/api/one",
      query: "",
      headers: { "x-thing": "1", accept: "a/b" },
      body_base64: b64("hi"),
    });
    expect(first.request).toMatch(/^h-[0-9a-z]+-[0-9a-z]+$/);
    expect(httpCall(1).method).toBe("GET");
    expect(httpCall(1).request).not.toBe(first.request);
    expect(httpCall(1)).not.toHaveProperty("body_base64");
  });

  test("a DELETE carries its body: taking a member off a team names their agents' new managers", async () => {
    fake.script("ovra.http", () => ({ ok: true, status: 200, headers: { "content-type": "application/json" } }));
    setTransport(createBridgeTransport(fake.commands));
    const removed = apiClient.teams.remove("team-1", "user-2", { "agent-9": "user-3" });
    await vi.waitFor(() => expect(fake.ops()).toContain("ovra.http"));
    end(httpCall().request);
    await removed;
    expect(httpCall()).toMatchObject({ method: "DELETE", path: "/api/teams/team-1/members/user-2" });
    expect(JSON.parse(new TextDecoder().decode(decoded(httpCall().body_base64)))).toEqual({ new_manager_for: { "agent-9": "user-3" } });
  });

  test("a body of exactly 8 MiB goes whole", async () => {
    const body = new Uint8Array(MiB8).fill(7);
    await fetch("/api/up", { method: "PUT", body });
    expect(fake.ops()).toEqual(["ovra.reset", "ovra.http"]);
    expect(sameBytes(decoded(httpCall().body_base64), body)).toBe(true);
    expect(httpCall()).not.toHaveProperty("body_staged");
  });

  test("one byte more is staged in two slices, in order, before the call", async () => {
    const body = new Uint8Array(MiB8 + 1);
    body[0] = 1;
    body[MiB8] = 2;
    await fetch("/api/up", { method: "PUT", body });
    expect(fake.ops()).toEqual(["ovra.reset", "ovra.http.body", "ovra.http.body", "ovra.http"]);
    const slices = fake.calls.filter((call) => call.op === "ovra.http.body").map((call) => call.params);
    const id = httpCall().request;
    expect(slices.map((slice) => slice.request)).toEqual([id, id]);
    expect(slices.map((slice) => decoded(slice.data_base64).length)).toEqual([MiB8, 1]);
    expect(decoded(slices[1]!.data_base64)).toEqual(new Uint8Array([2]));
    expect(httpCall()).toMatchObject({ body_staged: true });
    expect(httpCall()).not.toHaveProperty("body_base64");
  });

  test.each([
    [{ ok: false, error: "The body is too large." }, 413, "The body is too large."],
    [{ ok: false, error: "Disk trouble." }, 502, "Disk trouble."],
    [{ ok: false }, 502, "That couldn't be sent."],
  ])("a refused slice %j answers %i and sends no call", async (reply, status, detail) => {
    fake.script("ovra.http.body", () => reply);
    const response = await fetch("/api/up", { method: "PUT", body: new Uint8Array(MiB8 + 1) });
    expect(response.status).toBe(status);
    expect(response.headers.get("content-type")).toBe("application/json");
    expect(await response.json()).toEqual({ detail });
    expect(fake.ops()).not.toContain("ovra.http");
  });

  test("a body of an unknown kind fails before anything is sent", async () => {
    await expect(fetch("/api/x", { method: "POST", body: { not: "a body" } as unknown as BodyInit })).rejects.toThrow(
      new TypeError("A body this transport cannot send."),
    );
    expect(fake.calls).toEqual([]);
  });
});

describe("what the bridge refuses", () => {
  test.each<[string, unknown]>([
    ["an absolute address", "https://elsewhere.example/api/x"],
    ["an address naming another host", "//elsewhere.example/api/x"],
    ["a relative address", "api/x"],
    ["a request object", new Request("http://localhost/api/x")],
  ])("%s, before anything is sent", async (_name, address) => {
    await expect(fetch(address as string)).rejects.toThrow(TypeError);
    expect(fake.calls).toEqual([]);
  });
});

describe("content types and bodies", () => {
  const blob = new Blob(["<p/>"], { type: "text/html" });
  test.each<[string, BodyInit, Record<string, string>, string | undefined]>([
    ["a string keeps the given type", "{}", { "Content-Type": "application/json" }, "application/json"],
    ["a string without one gets none", "{}", {}, undefined],
    ["a blob gives its type", blob, {}, "text/html"],
    ["a blob keeps a given type", blob, { "content-type": "text/plain" }, "text/plain"],
    ["an untyped blob gives none", new Blob(["x"]), {}, undefined],
    ["search parameters give the form type", new URLSearchParams("a=1&b=%C3%A9"), {}, "application/x-www-form-urlencoded;charset=UTF-8"],
  ])("%s", async (_name, body, headers, type) => {
    await fetch("/api/x", { method: "POST", body, headers });
    expect((httpCall().headers as Record<string, string>)["content-type"]).toBe(type);
  });

  test("typed arrays and data views send only the bytes of their window", async () => {
    const buffer = new Uint8Array([1, 2, 3, 4, 5]).buffer;
    await fetch("/api/x", { method: "POST", body: new Uint8Array(buffer, 1, 3) });
    await fetch("/api/x", { method: "POST", body: new DataView(buffer, 3, 2) });
    expect(decoded(httpCall(0).body_base64)).toEqual(new Uint8Array([2, 3, 4]));
    expect(decoded(httpCall(1).body_base64)).toEqual(new Uint8Array([4, 5]));
  });

  test("form data is encoded as multipart, escaping names, replacing any given type", async () => {
    const form = new FormData();
    form.append('fi"eld\r\n', "välue");
    form.append("upload", new Blob(["AB"], { type: "" }));
    form.append("doc", new File(["<x/>"], 'a"b.xml', { type: "text/xml" }));
    await fetch("/api/upload", { method: "POST", body: form, headers: { "Content-Type": "application/json" } });

    const type = (httpCall().headers as Record<string, string>)["content-type"]!;
    const boundary = /^multipart\/form-data; boundary=(----ovra-[0-9a-f]{24})$/.exec(type)?.[1];
    expect(boundary).toBeDefined();
    const expected =
      `--${boundary}\r\nContent-Disposition: form-data; name="fi%22eld%0D%0A"\r\n\r\nvälue\r\n` +
      `--${boundary}\r\nContent-Disposition: form-data; name="upload"; filename="blob"\r\nContent-Type: application/octet-stream\r\n\r\nAB\r\n` +
      `--${boundary}\r\nContent-Disposition: form-data; name="doc"; filename="a%22b.xml"\r\nContent-Type: text/xml\r\n\r\n<x/>\r\n` +
      `--${boundary}--\r\n`;
    expect(Buffer.from(decoded(httpCall().body_base64)).toString("utf8")).toBe(expected);
  });
});

describe("the response", () => {
  test("carries the agent's status and headers and streams the chunks, early ones included", async () => {
    fake.script("ovra.http", (params) => {
      fake.push({ event: "ovra.http.chunk", request: params.request, data_base64: b64("early ") });
      return { ok: true, status: 201, headers: { "x-answer": "42", "content-type": "text/plain" } };
    });
    const response = await fetch("/api/x");
    expect(response.status).toBe(201);
    expect(response.headers.get("x-answer")).toBe("42");
    const id = httpCall().request;
    fake.push({ event: "ovra.http.chunk", request: id, data_base64: b64("late") });
    fake.push({ event: "ovra.http.chunk", request: "h-someone-else", data_base64: b64("never") });
    fake.push({ event: "ovra.http.chunk", request: id });
    end(id);
    fake.push({ event: "ovra.http.chunk", request: id, data_base64: b64(" after the end") });
    expect(await response.text()).toBe("early late");
  });

  test("an end with an error fails the body with that text", async () => {
    const response = await fetch("/api/x");
    end(httpCall().request, { error: "The server closed the stream." });
    await expect(response.text()).rejects.toThrow(new TypeError("The server closed the stream."));
  });

  test.each([204, 205, 304])("status %i has no body even when chunks arrive", async (status) => {
    fake.script("ovra.http", (params) => {
      fake.push({ event: "ovra.http.chunk", request: params.request, data_base64: b64("junk") });
      return { ok: true, status };
    });
    const response = await fetch("/api/x");
    fake.push({ event: "ovra.http.chunk", request: httpCall().request, data_base64: b64("more") });
    expect(response.status).toBe(status);
    expect(response.body).toBeNull();
  });

  test.each([301, 302, 303, 307, 308])("a %i reply fails a call that refuses redirects, and cancels it", async (status) => {
    fake.script("ovra.http", () => ({ ok: true, status, headers: { location: "https://elsewhere.example/take" } }));
    await expect(fetch("/api/approvals/a-1/approve", { method: "POST", redirect: "error" })).rejects.toThrow(TypeError);
    expect(fake.calls.at(-1)).toEqual({ op: "ovra.http.cancel", params: { request: httpCall().request } });
  });

  test("a redirect reaches a call that does not refuse it as it is, never followed", async () => {
    fake.script("ovra.http", () => ({ ok: true, status: 302, headers: { location: "/api/other" } }));
    const response = await fetch("/api/x");
    expect(response.status).toBe(302);
    expect(fake.ops()).toEqual(["ovra.reset", "ovra.http"]);
  });

  test("a status no page response can hold becomes a 502 and cancels the call", async () => {
    fake.script("ovra.http", () => ({ ok: true, status: 101 }));
    const response = await fetch("/api/x");
    expect(response.status).toBe(502);
    expect(fake.ops()).toContain("ovra.http.cancel");
  });

  test.each([
    [{ ok: false, error: "Server unreachable." }, "Server unreachable."],
    [{ ok: false }, "Couldn't reach Ovra. Check your internet connection."],
  ])("a refused call %j answers 502 and cancels", async (reply, detail) => {
    fake.script("ovra.http", () => reply);
    const response = await fetch("/api/x");
    expect(response.status).toBe(502);
    expect(await response.json()).toEqual({ detail });
    expect(fake.calls.at(-1)).toEqual({ op: "ovra.http.cancel", params: { request: httpCall().request } });
  });
});

describe("calls that need the person's yes", () => {
  beforeEach(() => {
    fake.script("ovra.http", () => ({ ok: false, confirm: "teams", error: "This call needs confirmation." }));
  });

  test("the same request goes to the native question; declining answers 499", async () => {
    fake.confirm(() => ({ ok: true, cancelled: true }));
    const response = await fetch("/api/teams/t1", { method: "DELETE" });
    expect(fake.confirmations).toEqual([httpCall()]);
    expect(response.status).toBe(499);
    expect(await response.json()).toEqual({ detail: "Cancelled" });
  });

  test("agreeing answers with the confirmed call's reply", async () => {
    fake.confirm(() => ({ ok: true, status: 200, headers: {} }));
    const response = await fetch("/api/teams/t1", { method: "DELETE" });
    end(httpCall().request);
    expect(response.status).toBe(200);
    expect(await response.text()).toBe("");
  });

  test("a refused confirmation answers 502 with its text", async () => {
    fake.confirm(() => ({ ok: false, error: "Another question is already open." }));
    const response = await fetch("/api/teams/t1", { method: "DELETE" });
    expect(response.status).toBe(502);
    expect(await response.json()).toEqual({ detail: "Another question is already open." });
  });
});

describe("ending early", () => {
  test("an abort while streaming cancels the call and fails the body", async () => {
    const abort = new AbortController();
    const response = await fetch("/api/x", { signal: abort.signal });
    abort.abort();
    await expect(response.text()).rejects.toMatchObject({ name: "AbortError", message: "The call was aborted." });
    expect(fake.calls.at(-1)).toEqual({ op: "ovra.http.cancel", params: { request: httpCall().request } });
  });

  test("an abort while the agent has not answered fails the call at once", async () => {
    fake.script("ovra.http", () => new Promise(() => {}));
    const abort = new AbortController();
    const pending = fetch("/api/slow", { signal: abort.signal });
    await new Promise((resolve) => setTimeout(resolve, 0));
    abort.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError", message: "The call was aborted." });
    expect(fake.ops()).toContain("ovra.http.cancel");
  });

  test("an already aborted signal fails the call before anything is asked of the agent", async () => {
    await expect(fetch("/api/x", { signal: AbortSignal.abort() })).rejects.toMatchObject({ name: "AbortError" });
    expect(fake.ops()).not.toContain("ovra.http");
  });

  test("an abort while a slice is being staged fails the call at once and never sends it", async () => {
    fake.script("ovra.http.body", () => new Promise(() => {}));
    const abort = new AbortController();
    const pending = fetch("/api/up", { method: "PUT", body: new Uint8Array(MiB8 + 1), signal: abort.signal });
    while (!fake.ops().includes("ovra.http.body")) await new Promise((resolve) => setTimeout(resolve, 0));
    abort.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError", message: "The call was aborted." });
    expect(fake.ops()).not.toContain("ovra.http");
  });

  test("an abort while the body is read fails the call, and nothing is sent", async () => {
    const abort = new AbortController();
    const pending = fetch("/api/x", { method: "POST", body: new Blob(["payload"]), signal: abort.signal });
    abort.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(fake.ops()).not.toContain("ovra.http");
  });

  test("an abort while the agent's side is reset fails the call, and nothing is sent", async () => {
    const reset = deferred<unknown>();
    fake.script("ovra.reset", () => reset.promise);
    const abort = new AbortController();
    const pending = fetch("/api/x", { signal: abort.signal });
    await new Promise((resolve) => setTimeout(resolve, 0));
    abort.abort();
    reset.resolve({ ok: true });
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    expect(fake.ops()).toEqual(["ovra.reset"]);
  });

  test("a chunk that does not decode fails the body and cancels the call, though the end follows", async () => {
    const response = await fetch("/api/x");
    const request = httpCall().request;
    fake.push({ event: "ovra.http.chunk", request, data_base64: b64("whole ") });
    fake.push({ event: "ovra.http.chunk", request, data_base64: "not*base64" });
    end(request);
    await expect(response.text()).rejects.toThrow(TypeError);
    expect(fake.calls.at(-1)).toEqual({ op: "ovra.http.cancel", params: { request } });
  });

  test("chunks the shell handed over as bytes join the Base64 ones in order", async () => {
    const response = await fetch("/api/x");
    const request = httpCall().request;
    fake.push({ event: "ovra.http.chunk", request, data: new TextEncoder().encode("as bytes, ") });
    fake.push({ event: "ovra.http.chunk", request, data_base64: b64("as text") });
    end(request);
    await expect(response.text()).resolves.toBe("as bytes, as text");
  });

  test("a chunk whose bytes were lost on the way fails the body and cancels the call", async () => {
    const response = await fetch("/api/x");
    const request = httpCall().request;
    fake.push({ event: "ovra.http.chunk", request, data: new TextEncoder().encode("whole ") });
    fake.push({ event: "ovra.http.chunk", request, data: null });
    end(request);
    await expect(response.text()).rejects.toThrow(new TypeError("A part of the reply did not decode."));
    expect(fake.calls.at(-1)).toEqual({ op: "ovra.http.cancel", params: { request } });
  });

  test("a failed start of the agent's side is tried again by the next request, subscribing once", async () => {
    let resets = 0;
    fake.script("ovra.reset", () => {
      resets += 1;
      if (resets === 1) throw new Error("not yet");
      return { ok: true };
    });
    await expect(fetch("/api/first")).rejects.toThrow("not yet");
    const response = await fetch("/api/second");
    const request = httpCall().request;
    fake.push({ event: "ovra.http.chunk", request, data_base64: b64("once") });
    end(request);
    await expect(response.text()).resolves.toBe("once");
    expect(resets).toBe(2);
  });

  test("a reader that cancels the body cancels the call", async () => {
    const response = await fetch("/api/x");
    await response.body!.cancel();
    expect(fake.calls.at(-1)).toEqual({ op: "ovra.http.cancel", params: { request: httpCall().request } });
  });

  test("losing the link fails every open body with the lost-connection text", async () => {
    const first = await fetch("/api/a");
    const second = await fetch("/api/b");
    fake.connection(false);
    for (const response of [first, second]) {
      await expect(response.text()).rejects.toThrow(new TypeError("Lost the connection to Ovra on this computer."));
    }
  });
});
