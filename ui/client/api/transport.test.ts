import { afterEach, describe, expect, test } from "vitest";
import { setCurrentLanguage } from "../i18n/currentLanguage";
import { fakeTransport, jsonReply } from "../../testing/fakeTransport";
import { getTransport, setTransport } from "./transport";

const pageTransport = getTransport();

afterEach(() => {
  setTransport({ fetch: pageTransport.fetch, WebSocket: pageTransport.WebSocket });
});

function capture() {
  const fake = fakeTransport(() => jsonReply(200, {}));
  setTransport(fake.transport);
  return fake;
}

describe("language header", () => {
  const forms: [string, () => HeadersInit | undefined][] = [
    ["no headers", () => undefined],
    ["a plain object", () => ({ "X-Other": "1" })],
    ["a list of pairs", () => [["X-Other", "1"]]],
    ["a headers object", () => new Headers({ "X-Other": "1" })],
  ];

  test.each(forms)("is added to %s without changing the caller's init", async (_name, make) => {
    setCurrentLanguage("es");
    const { sent } = capture();
    const headers = make();
    const init: RequestInit = headers === undefined ? {} : { headers };
    const before = headers instanceof Headers ? [...headers] : structuredClone(headers);

    await getTransport().fetch("/api/x", init);

    expect(sent[0]!.headers.get("Accept-Language")).toBe("es");
    if (headers !== undefined) expect(sent[0]!.headers.get("X-Other")).toBe("1");
    expect(init.headers).toBe(headers);
    expect(headers instanceof Headers ? [...headers] : headers).toEqual(before);
  });

  const callerSet: [string, () => HeadersInit][] = [
    ["a plain object", () => ({ "accept-language": "fr" })],
    ["a list of pairs", () => [["ACCEPT-LANGUAGE", "fr"]]],
    ["a headers object", () => new Headers({ "Accept-language": "fr" })],
  ];

  test.each(callerSet)("keeps the caller's own value in %s, in any letter case", async (_name, make) => {
    setCurrentLanguage("en");
    const { sent } = capture();
    await getTransport().fetch("/api/x", { headers: make() });
    expect(sent[0]!.headers.get("Accept-Language")).toBe("fr");
    const sentHeaders = sent[0]!.init.headers;
    const names = Array.isArray(sentHeaders)
      ? sentHeaders.map(([name]) => name)
      : sentHeaders instanceof Headers
        ? [...sentHeaders.keys()]
        : Object.keys(sentHeaders ?? {});
    expect(names.filter((name) => name.toLowerCase() === "accept-language")).toHaveLength(1);
  });
});

test("a transport set later is used by every fetch taken after it", async () => {
  const first = capture();
  const bound = getTransport();
  const second = capture();
  await bound.fetch("/api/a");
  await getTransport().fetch("/api/b");
  expect(first.sent.map((r) => r.url)).toEqual(["/api/a"]);
  expect(second.sent.map((r) => r.url)).toEqual(["/api/b"]);
});

test("the page's socket is opened on the page's own host with the matching scheme", () => {
  const opened: string[] = [];
  const original = window.WebSocket;
  window.WebSocket = class {
    constructor(url: string) {
      opened.push(url);
    }
  } as unknown as typeof WebSocket;
  try {
    new pageTransport.WebSocket("/api/ws?session_id=s1");
  } finally {
    window.WebSocket = original;
  }
  expect(opened).toEqual([`ws://${window.location.host}/api/ws?session_id=s1`]);
});
