import { describe, expect, test } from "vitest";
import { canvasGrant, canvasPageUrl, canvasSignature } from "./canvasPage";

describe("canvasPageUrl", () => {
  test.each([
    ["every part given", { id: "ab", version: 3, content: { key: "0a", entry: "app/start page.html" } },
      "ovra-canvas://k0a.v3.6162/app/start%20page.html"],
    ["no key, version or entry", { id: "ab", content: {} }, "ovra-canvas://k0.v1.6162/index.html"],
    ["an empty key and entry", { id: "ab", version: 2, content: { key: "", entry: "" } }, "ovra-canvas://k0.v2.6162/index.html"],
    ["version zero", { id: "ab", version: 0, content: { key: "f" } }, "ovra-canvas://kf.v1.6162/index.html"],
    ["a fractional version", { id: "ab", version: 2.5, content: { key: "f" } }, "ovra-canvas://kf.v1.6162/index.html"],
    ["a version given as text", { id: "ab", version: "4", content: { key: "f" } }, "ovra-canvas://kf.v1.6162/index.html"],
    ["an id of several bytes a character", { id: "é", version: 1, content: { key: "f" } }, "ovra-canvas://kf.v1.c3a9/index.html"],
    ["an entry with a query-like name", { id: "a", content: { key: "f", entry: "a?b#c.html" } }, "ovra-canvas://kf.v1.61/a%3Fb%23c.html"],
  ])("%s", (_name, artifact, url) => {
    expect(canvasPageUrl(artifact)).toBe(url);
  });

  test("a long id is cut into host labels of 62 digits", () => {
    const url = canvasPageUrl({ id: "x".repeat(40), content: { key: "f" } });
    const labels = url.slice("ovra-canvas://".length, url.indexOf("/", "ovra-canvas://".length)).split(".").slice(2);
    expect(labels.map((label) => label.length)).toEqual([62, 18]);
    expect(labels.join("")).toBe("78".repeat(40));
  });
});

describe("canvasGrant", () => {
  const hosts = (list: unknown, granted: unknown = false) => ({ granted, requested: { level: "hosts", hosts: list } });
  const page = (network: unknown, kind = "site") => ({ kind, id: "p", content: { key: "a", network } });
  test.each([
    ["an open request not yet granted", page({ granted: false, requested: { level: "open" } }), true],
    ["a granted open request", page({ granted: true, requested: { level: "open" } }), true],
    ["a hosts request of an html page", page(hosts(["https://a.example"]), "html"), true],
    ["a hosts request with no hosts", page(hosts([])), false],
    ["a hosts request with a host that is not text", page(hosts(["https://a", 3])), false],
    ["granted as text", page({ granted: "true", requested: { level: "open" } }), false],
    ["an unknown level", page({ granted: true, requested: { level: "lan" } }), false],
    ["no request", page({ granted: true }), false],
    ["a kind that is no page", page({ granted: true, requested: { level: "open" } }, "markdown"), false],
    ["no network", page(undefined), false],
  ])("%s", (_name, artifact, offered) => {
    const grant = canvasGrant(artifact);
    expect(grant).toBe(offered ? artifact.content.network : null);
  });

  test("no artifact has no grant", () => {
    expect(canvasGrant(null)).toBeNull();
  });
});

describe("canvasSignature", () => {
  const granted = { granted: true, requested: { level: "hosts", hosts: ["http://127.0.0.1:8080"] } };
  test.each([
    ["no artifact", null, ""],
    ["an empty artifact", {}, "||0|"],
    ["a page without a grant", { kind: "site", id: "p", version: 2, content: { key: "ab" } }, "ab|p|2|"],
    ["a granted page, its request with sorted keys", { kind: "html", id: "p", version: 2, content: { key: "ab", network: granted } },
      'ab|p|2|{"hosts":["http://127.0.0.1:8080"],"level":"hosts"}'],
    ["a request not granted", { kind: "site", id: "p", version: 1, content: { key: "ab", network: { ...granted, granted: false } } },
      "ab|p|1|"],
    ["a negative version", { kind: "site", id: "p", version: -1, content: { key: "ab" } }, "ab|p|0|"],
    ["a granted request on a kind that is no page", { kind: "json", id: "p", version: 1, content: { key: "ab", network: granted } },
      "ab|p|1|"],
  ])("%s", (_name, artifact, signature) => {
    expect(canvasSignature(artifact)).toBe(signature);
  });
});
