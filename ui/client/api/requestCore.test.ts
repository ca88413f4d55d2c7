import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { deferred, fakeTransport, jsonReply, textReply, type Script } from "../../testing/fakeTransport";

// Each test loads the request core afresh, because the current agent is read
// from storage once, when the module loads.
async function load(script: Script) {
  vi.resetModules();
  const transport = await import("./transport");
  const fake = fakeTransport(script);
  transport.setTransport(fake.transport);
  return {
    ...fake,
    core: await import("./requestCore"),
    errors: await import("./errors"),
    generation: await import("./signInGeneration"),
    auth: await import("./authSession"),
  };
}

let expired = 0;
const countExpired = () => {
  expired += 1;
};

beforeEach(() => {
  localStorage.clear();
  expired = 0;
  window.addEventListener("ovra-auth-expired", countExpired);
});

afterEach(() => {
  window.removeEventListener("ovra-auth-expired", countExpired);
});

describe("a stored agent the server no longer knows", () => {
  test.each([
    ["detail", { detail: "Agent not found" }],
    ["code", { code: "errors.agent_not_found" }],
  ])("is forgotten after a 404 naming it by %s, and the request is repeated once without it", async (_by, body) => {
    localStorage.setItem("ovra_current_agent_id", "a1");
    const { core, sent } = await load((request) =>
      request.headers.has("X-Ovra-Agent") ? jsonReply(404, body) : jsonReply(200, { ok: true }),
    );

    await expect(core.apiRequest("/sessions")).resolves.toEqual({ ok: true });
    await core.apiRequest("/sessions");

    expect(sent.map((r) => r.headers.get("X-Ovra-Agent"))).toEqual(["a1", null, null]);
    expect(localStorage.getItem("ovra_current_agent_id")).toBeNull();
  });

  test("is kept when the caller named an agent itself", async () => {
    localStorage.setItem("ovra_current_agent_id", "a1");
    const { core, errors, sent } = await load(() => jsonReply(404, { detail: "Agent not found" }));

    const failure = core.apiRequest("/home", { headers: { "x-ovra-agent": "a2" } });
    await expect(failure).rejects.toBeInstanceOf(errors.ApiError);
    expect(sent).toHaveLength(1);
    expect(localStorage.getItem("ovra_current_agent_id")).toBe("a1");
  });
});

describe("an expired session", () => {
  test("three requests refused at once share one renewal and are each repeated once", async () => {
    const renewal = deferred();
    const { core, sent } = await load(async (request) => {
      if (request.url === "/api/auth/refresh") {
        await renewal.promise;
        return textReply(200, null);
      }
      const earlier = sent.filter((r) => r.url === request.url).length;
      return earlier === 1 ? jsonReply(401, { detail: "expired" }) : jsonReply(200, { url: request.url });
    });

    const results = Promise.all(["/a", "/b", "/c"].map((path) => core.apiRequest(path)));
    await vi.waitFor(() => expect(sent.filter((r) => r.url === "/api/auth/refresh")).toHaveLength(1));
    await Promise.resolve();
    renewal.resolve();

    await expect(results).resolves.toEqual([{ url: "/api/a" }, { url: "/api/b" }, { url: "/api/c" }]);
    expect(sent.filter((r) => r.url === "/api/auth/refresh")).toHaveLength(1);
    expect(sent).toHaveLength(7);
    expect(expired).toBe(0);
  });

  test("a refused renewal is announced once and each request fails with its 401", async () => {
    const { core, errors, sent } = await load((request) =>
      request.url === "/api/auth/refresh" ? textReply(401, null) : jsonReply(401, { detail: "expired" }),
    );

    const outcomes = await Promise.allSettled(["/a", "/b", "/c"].map((path) => core.apiRequest(path)));

    expect(expired).toBe(1);
    expect(sent.filter((r) => r.url === "/api/auth/refresh")).toHaveLength(1);
    for (const outcome of outcomes) {
      expect(outcome.status).toBe("rejected");
      const reason = (outcome as PromiseRejectedResult).reason;
      expect(reason).toBeInstanceOf(errors.ApiError);
      expect(reason.status).toBe(401);
    }
  });

  test("a repeat that is refused again announces the expiry", async () => {
    const { core } = await load((request) =>
      request.url === "/api/auth/refresh" ? textReply(200, null) : jsonReply(401, {}),
    );
    await expect(core.apiRequest("/a")).rejects.toMatchObject({ status: 401 });
    expect(expired).toBe(1);
  });

  test("a renewal that cannot reach the server fails the request as a changed session", async () => {
    const { core, errors } = await load((request) =>
      request.url === "/api/auth/refresh" ? textReply(502, null) : jsonReply(401, {}),
    );
    await expect(core.apiRequest("/a")).rejects.toBeInstanceOf(errors.SessionChangedError);
  });

  test("with an API key stored, a 401 is final and no renewal is tried", async () => {
    localStorage.setItem("ovra_api_key", "k-1");
    const { core, sent } = await load(() => jsonReply(401, { detail: "bad key" }));
    await expect(core.apiRequest("/a")).rejects.toMatchObject({ status: 401, message: "401: bad key" });
    expect(sent).toHaveLength(1);
    expect(sent[0]!.headers.get("X-API-Key")).toBe("k-1");
  });

  test("the page's lock lets a session another tab renewed be used without renewing again", async () => {
    const request = vi.fn((_name: string, _options: unknown, work: () => Promise<unknown>) => work());
    Object.defineProperty(navigator, "locks", { configurable: true, value: { request } });
    try {
      const { core, sent } = await load((sentRequest, index) => {
        if (sentRequest.url === "/api/auth/me") return jsonReply(200, { id: "u1" });
        return index === 0 ? jsonReply(401, {}) : jsonReply(200, { ok: true });
      });
      await expect(core.apiRequest("/a")).resolves.toEqual({ ok: true });
      expect(request).toHaveBeenCalledWith("ovra-auth-refresh", { mode: "exclusive" }, expect.any(Function));
      expect(sent.map((r) => r.url)).toEqual(["/api/a", "/api/auth/me", "/api/a"]);
    } finally {
      Reflect.deleteProperty(navigator, "locks");
    }
  });
});

test("a change of signed-in user while a request is out fails it", async () => {
  let generation: typeof import("./signInGeneration") | undefined;
  const { core, errors, generation: loaded } = await load(() => {
    generation!.noteSignedInUser("someone-else");
    return jsonReply(200, { secret: "old user's data" });
  });
  generation = loaded;
  loaded.noteSignedInUser("first-user");

  await expect(core.apiRequest("/a")).rejects.toBeInstanceOf(errors.SessionChangedError);
  expect(loaded.signInGeneration()).toBe(1);
});

test("a change of signed-in user during a renewal fails the request", async () => {
  let generation: typeof import("./signInGeneration") | undefined;
  const { core, errors, sent } = await load((request) => {
    if (request.url === "/api/auth/refresh") {
      generation!.noteSignedInUser("someone-else");
      return textReply(200, null);
    }
    return jsonReply(401, {});
  });
  const loaded = await import("./signInGeneration");
  generation = loaded;
  loaded.noteSignedInUser("first-user");

  await expect(core.apiRequest("/a")).rejects.toBeInstanceOf(errors.SessionChangedError);
  expect(sent.map((r) => r.url)).toEqual(["/api/a", "/api/auth/refresh"]);
});

describe("replies", () => {
  test.each([
    [
      "allowance used up, inside detail",
      jsonReply(402, { detail: { code: "ALLOWANCE_EXHAUSTED", message: "Out of allowance", stored: true } }),
      { name: "AllowanceRefusedError", message: "Out of allowance", stored: true, code: "ALLOWANCE_EXHAUSTED" },
    ],
    [
      "allowance used up, at top level",
      jsonReply(402, { code: "ALLOWANCE_EXHAUSTED" }),
      { name: "AllowanceRefusedError", message: "", stored: false },
    ],
    ["another 402", jsonReply(402, { code: "PAYMENT", detail: "Pay" }), { name: "ApiError", message: "402: Pay", code: "PAYMENT" }],
    [
      "storage full without a message",
      jsonReply(413, { detail: { code: "STORAGE_FULL" } }),
      { name: "StorageFullError", message: "No room for this file.", status: 413 },
    ],
    [
      "a text detail",
      jsonReply(404, { detail: "Session gone", code: "SESSION_NOT_FOUND" }),
      { name: "ApiError", message: "404: Session gone", status: 404, code: "SESSION_NOT_FOUND", detail: "Session gone" },
    ],
    [
      "a body that is not JSON",
      textReply(500, "<html>oops</html>", "Internal Server Error"),
      { name: "ApiError", message: "API error: 500 Internal Server Error", status: 500, code: undefined },
    ],
    ["no status text", textReply(500, ""), { name: "ApiError", message: "API error: 500" }],
  ])("%s", async (_case, reply, expected) => {
    const { core } = await load(() => reply);
    await expect(core.apiRequest("/a")).rejects.toMatchObject(expected);
  });

  test("204 yields nothing and a JSON body is parsed", async () => {
    const { core, sent } = await load((_request, index) =>
      index === 0 ? textReply(204, null) : jsonReply(200, { id: 7 }),
    );
    await expect(core.apiRequest("/a", { method: "DELETE" })).resolves.toBeUndefined();
    await expect(core.apiRequest("/b")).resolves.toEqual({ id: 7 });
    expect(sent[0]!.init.credentials).toBe("include");
    expect(sent[0]!.headers.get("Content-Type")).toBe("application/json");
  });
});

describe("uploads", () => {
  test("send the extra fields first, then each file as a part named files, without a JSON type", async () => {
    const { core, sent } = await load(() => jsonReply(200, { uploaded: 2 }));
    const files = [new File(["a"], "a.txt"), new File(["b"], "b.txt")];
    await expect(core.apiUpload("/sessions/s1/upload", files, undefined, { content: "hi" })).resolves.toEqual({
      uploaded: 2,
    });
    const form = sent[0]!.init.body as FormData;
    expect([...form.keys()]).toEqual(["content", "files", "files"]);
    expect(sent[0]!.headers.has("Content-Type")).toBe(false);
  });

  test.each([
    [jsonReply(413, { code: "STORAGE_FULL", message: "Full" }), { name: "StorageFullError", message: "Full" }],
    [jsonReply(400, { detail: "Too many" }, "Bad Request"), { name: "UploadError", message: "Too many", status: 400 }],
    [textReply(502, "", "Bad Gateway"), { name: "UploadError", message: "Bad Gateway", status: 502 }],
    [textReply(500, ""), { name: "UploadError", message: "HTTP 500", status: 500 }],
  ])("map a failure (%#)", async (reply, expected) => {
    const { core } = await load(() => reply);
    await expect(core.apiUpload("/x", [new File(["a"], "a")])).rejects.toMatchObject(expected);
  });

  test("answered 401, renew the session and send the files once more", async () => {
    const { core, sent } = await load((request, index) => {
      if (request.url === "/api/auth/refresh") return textReply(200, null);
      return index === 0 ? jsonReply(401, {}) : jsonReply(200, { uploaded: 1 });
    });
    await expect(core.apiUpload("/x", [new File(["a"], "a.txt")])).resolves.toEqual({ uploaded: 1 });
    expect(sent.map((r) => r.url)).toEqual(["/api/x", "/api/auth/refresh", "/api/x"]);
    expect([...(sent[2]!.init.body as FormData).keys()]).toEqual(["files"]);
  });

  test("fail as a changed session when the signed-in user changes while one is out", async () => {
    let generation: typeof import("./signInGeneration") | undefined;
    const { core, errors, generation: loaded } = await load(() => {
      generation!.noteSignedInUser("someone-else");
      return jsonReply(200, { uploaded: 1 });
    });
    generation = loaded;
    loaded.noteSignedInUser("first-user");
    await expect(core.apiUpload("/x", [new File(["a"], "a.txt")])).rejects.toBeInstanceOf(errors.SessionChangedError);
  });
});

test("a download is offered under the last segment of its name", async () => {
  const { core } = await load(() => textReply(200, "data"));
  const names: string[] = [];
  const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    names.push(this.download);
  });
  URL.createObjectURL = vi.fn(() => "blob:x");
  URL.revokeObjectURL = vi.fn();
  try {
    core.saveBlob(new Blob(["x"]), "reports/2024/summary.pdf");
    core.saveBlob(new Blob(["x"]), "folder/");
    await core.downloadTo("/chats/drafts/d1/attachments/0", "notes.txt");
  } finally {
    click.mockRestore();
  }
  expect(names).toEqual(["summary.pdf", "download", "notes.txt"]);
  expect(URL.revokeObjectURL).toHaveBeenCalledTimes(3);
});

test("failures with a stored API key neither log nor repeat the key", async () => {
  localStorage.setItem("ovra_api_key", "secret-key-123");
  const logged = (["log", "info", "warn", "error", "debug"] as const).map((level) =>
    vi.spyOn(console, level).mockImplementation(() => undefined),
  );
  const { core } = await load((request) => {
    if (request.url.includes("network")) throw new TypeError("Failed to fetch");
    return jsonReply(500, { detail: "broken" }, "Internal Server Error");
  });
  const { apiClient } = await import("./apiClient");

  const outcomes = await Promise.allSettled([
    core.apiRequest("/a"),
    core.apiRequest("/network"),
    core.apiMedia("/media"),
    core.apiUpload("/up", [new File(["x"], "x")]),
    core.downloadTo("/file", "f.txt"),
    apiClient.transcribeRaw(new Blob(["x"])),
    apiClient.synthesizeStream("x").next(),
  ]);

  for (const outcome of outcomes) {
    expect(outcome.status).toBe("rejected");
    const reason = (outcome as PromiseRejectedResult).reason as Error;
    expect(`${reason.message} ${JSON.stringify(reason)}`).not.toContain("secret-key-123");
  }
  for (const spy of logged) expect(spy).not.toHaveBeenCalled();
  vi.restoreAllMocks();
});
