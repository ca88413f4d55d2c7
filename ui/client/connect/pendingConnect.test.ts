import { describe, expect, test } from "vitest";
import { clearPendingConnect, PENDING_CONNECT_KEY, readPendingConnect, type PendingStorage } from "./pendingConnect";
import { httpsSignInAddress } from "./signInAddress";

function memoryStorage(initial?: string): PendingStorage & { text(): string | null } {
  const values = new Map<string, string>();
  if (initial !== undefined) values.set(PENDING_CONNECT_KEY, initial);
  return {
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, value),
    removeItem: (key) => void values.delete(key),
    text: () => values.get(PENDING_CONNECT_KEY) ?? null,
  };
}

const NOW = 1_800_000_000_000;
const record = (fields: Record<string, unknown>) =>
  JSON.stringify({ provider: "google", toolkit: "gmail", done: [], startedAt: NOW, ...fields });

describe("reading the pending sign-in", () => {
  test.each([
    { name: "a fresh attempt", text: record({ attemptId: "a1" }), answered: true, kept: true },
    { name: "an attempt at exactly ten minutes", text: record({ attemptId: "a1", startedAt: NOW - 600_000 }), answered: true, kept: true },
    { name: "an attempt older than ten minutes", text: record({ attemptId: "a1", startedAt: NOW - 600_001 }), answered: false, kept: false },
    { name: "an unanswered start within 30 seconds", text: record({ attemptId: "", startedAt: NOW - 30_000 }), answered: true, kept: true },
    { name: "an unanswered start older than 30 seconds", text: record({ attemptId: "", startedAt: NOW - 30_001 }), answered: false, kept: false },
    { name: "a record without an id", text: record({}), answered: false, kept: false },
    { name: "a record whose id is not text", text: record({ attemptId: 7 }), answered: false, kept: false },
    { name: "a record without a start time", text: JSON.stringify({ attemptId: "a1", provider: "google" }), answered: false, kept: false },
    { name: "text that is not JSON", text: "{not json", answered: false, kept: true },
  ])("$name", ({ text, answered, kept }) => {
    const storage = memoryStorage(text);
    expect(readPendingConnect(storage, NOW) !== null).toBe(answered);
    expect(storage.text()).toBe(kept ? text : null);
  });

  test("storage that throws reads as nothing and breaks nothing", () => {
    const broken: PendingStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
      removeItem: () => {
        throw new Error("denied");
      },
    };
    expect(readPendingConnect(broken, NOW)).toBeNull();
    expect(() => clearPendingConnect(broken, "a1")).not.toThrow();
  });

  test("clearing with an id leaves another attempt's record alone", () => {
    const storage = memoryStorage(record({ attemptId: "a2" }));
    clearPendingConnect(storage, "a1");
    expect(storage.text()).not.toBeNull();
    clearPendingConnect(storage, "a2");
    expect(storage.text()).toBeNull();
  });
});

describe("the sign-in address", () => {
  test.each([
    ["https://accounts.example.com/o/auth?x=1", "https://accounts.example.com/o/auth?x=1"],
    ["HTTPS://Accounts.Example.com/a", "https://accounts.example.com/a"],
    ["http://accounts.example.com/a", null],
    ["javascript:alert(1)", null],
    ["data:text/html,<p>hi</p>", null],
    ["//accounts.example.com/a", null],
    ["/relative/path", null],
    ["", null],
    [42, null],
  ])("%s opens as %s", (value, expected) => {
    expect(httpsSignInAddress(value)).toBe(expected);
  });
});
