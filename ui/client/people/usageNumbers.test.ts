import { afterEach, describe, expect, test, vi } from "vitest";
import {
  formatMoney,
  formatSignedMoney,
  formatStorage,
  formatUsedOfCap,
  parseMoney,
  parsePercent,
  parseStorageGb,
  percentNumber,
  storagePercent,
} from "./usageNumbers";

describe("typed numbers", () => {
  const cases: [string, (text: string) => number, string, number | string][] = [
    ["one millionth", parseMoney, "0.000001", 1],
    ["a price that a float would round down", parseMoney, "1.15", 1_150_000],
    ["a price that a float times a million gets wrong", parseMoney, "8.2", 8_200_000],
    ["whole dollars", parseMoney, "12", 12_000_000],
    ["the largest exact amount", parseMoney, "9007199254.740991", 9_007_199_254_740_991],
    ["one millionth beyond it", parseMoney, "9007199254.740992", 'amount is too large: "9007199254.740992"'],
    ["seven decimals", parseMoney, "0.0000001", 'Not a valid amount: "0.0000001"'],
    ["a sign", parseMoney, "-1", 'Not a valid amount: "-1"'],
    ["an exponent", parseMoney, "1e3", 'Not a valid amount: "1e3"'],
    ["a bare point", parseMoney, "1.", 'Not a valid amount: "1."'],
    ["nothing", parseMoney, "", 'Not a valid amount: ""'],
    ["a markup", parsePercent, "12.5", 1250],
    ["a markup with three decimals", parsePercent, "12.555", 'Not a valid percentage: "12.555"'],
    ["whole gigabytes", parseStorageGb, "2", 2_000_000_000],
    ["part of a gigabyte", parseStorageGb, "1.5", "Storage must be a whole number of GB"],
    ["more gigabytes than bytes can count", parseStorageGb, "9007200", "Storage is too large"],
  ];
  test.each(cases)("%s", (_name, parse, typed, expected) => {
    if (typeof expected === "number") expect(parse(typed)).toBe(expected);
    else expect(() => parse(typed)).toThrow(new Error(expected));
  });
});

describe("shown numbers", () => {
  const cases: [string, () => string, string][] = [
    ["money without trailing zeros", () => formatMoney(1_150_000), "$1.15"],
    ["one millionth", () => formatMoney(1), "$0.000001"],
    ["zero", () => formatMoney(0), "$0"],
    ["a negative margin", () => formatSignedMoney(-2_500_000), "-$2.5"],
    ["a markup", () => percentNumber(1250), "12.5"],
    ["one and a half gigabytes", () => formatStorage(1_500_000_000), "1.5 GB"],
    ["a byte short of a gigabyte, truncated", () => formatStorage(999_999_999), "999.9 MB"],
    ["a whole number without a decimal", () => formatStorage(2_000_000), "2 MB"],
    ["a small cap, in megabytes", () => formatUsedOfCap(120_000_000, 500_000_000), "120 of 500 MB"],
    ["enough used for gigabytes", () => formatUsedOfCap(1_250_000_000, 5_000_000_000), "1.2 of 5 GB"],
    ["little used of a large cap", () => formatUsedOfCap(20_000_000, 5_000_000_000), "20 MB of 5 GB"],
  ];
  test.each(cases)("%s", (_name, shown, expected) => expect(shown()).toBe(expected));

  test.each([[-1], [0.5], [Number.NaN]])("formatting %s is refused", (value) => {
    expect(() => formatMoney(value)).toThrow(`Not a whole non-negative amount: ${value}`);
  });

  test.each([
    [50, 200, 25],
    [300, 200, 100],
    [5, 0, 100],
    [0, 0, 0],
    [5, null, 0],
  ])("storage %s of %s fills %s of the meter", (used, cap, width) => {
    expect(storagePercent(used, cap)).toBe(width);
  });
});

describe("a calendar month", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });
  test("is the month in UTC, even west of it", async () => {
    process.env.TZ = "America/Los_Angeles";
    // Locally this instant is still the last day of February.
    expect(new Date("2026-03-01T00:00:00Z").getDate()).toBe(28);
    vi.resetModules();
    const fresh = await import("./usageNumbers");
    expect(fresh.formatMonth("2026-03-01T00:00:00Z")).toBe("March 2026");
  });
});
