import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import { agoTime, logTime } from "./relativeTimes";

const words = { now: "connect.log.now", minutes: "connect.log.minutes", hours: "connect.log.hours" };
const en = (key: string, values?: Record<string, string | number>) => translate("en", key, values);
const now = new Date(2026, 0, 15, 12, 0, 0).getTime();
const ago = (ms: number) => new Date(now - ms).toISOString();

describe("how long ago", () => {
  test.each([
    [ago(59_000), "just now"],
    [ago(-30_000), "just now"],
    [ago(60_000), "1 min ago"],
    [ago(59 * 60_000), "59 min ago"],
    [ago(90 * 60_000), "2 h ago"],
    [ago(23 * 3_600_000), "23 h ago"],
    ["nonsense", ""],
  ])("%s reads %s", (iso, text) => {
    expect(agoTime(iso, now, words, en, "en-GB")).toBe(text);
  });

  test("a day or more shows the day and month", () => {
    expect(agoTime(ago(3 * 86_400_000), now, words, en, "en-GB")).toBe("12 Jan");
  });
});

describe("a log row's time", () => {
  test.each([
    [new Date(2026, 0, 15, 9, 5).toISOString(), "09:05"],
    [new Date(2026, 0, 14, 23, 59).toISOString(), "14 Jan, 23:59"],
    ["", "—"],
    ["not a time", "—"],
  ])("%s reads %s", (iso, text) => {
    expect(logTime(iso, now, "en-GB")).toBe(text);
  });
});
