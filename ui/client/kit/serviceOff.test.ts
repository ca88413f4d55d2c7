import { describe, expect, test } from "vitest";
import { isServiceOff } from "./serviceOff";

describe("a service that is turned off", () => {
  test.each([
    [{ status: 503, message: "Service Unavailable" }, true],
    [{ status: 500, message: "503 Service Unavailable" }, true],
    [new Error("API error: 503 calendar off"), true],
    ["503", true],
    [new Error("API error: 500 upstream 503"), false],
    [new Error("Mailbox ana503@example.com refused"), false],
    [new Error("5030 items"), false],
    [{ status: 502, message: "Bad gateway" }, false],
    [null, false],
  ])("%o is off: %s", (error, off) => {
    expect(isServiceOff(error)).toBe(off);
  });
});
