import { describe, expect, test } from "vitest";
import { formatTimeOfDay, parseTimeOfDay } from "./timeOfDay";
import {
  FALLBACK_TIME_ZONES,
  isTimeZone,
  timeZoneGroups,
  timeZoneLabel,
  timeZoneList,
  timeZonePlace,
  zonedParts,
} from "./timeZones";
import {
  cronDayField,
  dayRangeText,
  fromSundayBased,
  isEveryDay,
  isWorkweek,
  normalizeDays,
  toSundayBased,
  weekdayNames,
  weekdayOfDate,
} from "./weekdays";

describe("weekday numbering", () => {
  test.each([
    // Sunday-based (getDay, cron), the screens' day
    [0, 6],
    [1, 0],
    [6, 5],
    [7, 6],
  ])("Sunday-based %i is the screens' %i", (sunday, monday) => {
    expect(fromSundayBased(sunday)).toBe(monday);
    expect(toSundayBased(fromSundayBased(sunday))).toBe(sunday % 7);
  });

  test("a date's day counts from Monday", () => {
    expect(weekdayOfDate(new Date(2026, 0, 5, 12))).toBe(0); // a Monday
    expect(weekdayOfDate(new Date(2026, 0, 11, 12))).toBe(6); // a Sunday
  });

  test.each([
    [[0, 6], "0,1"],
    [[], "*"],
    [[4, 0, 0, 2], "1,3,5"],
    [[6, 5], "0,6"],
    [[9, -1, 1.5], "*"],
  ])("cron days for %j are %s", (days, field) => {
    expect(cronDayField(days)).toBe(field);
  });

  test.each([
    [[], true, false],
    [[0, 1, 2, 3, 4, 5, 6], true, false],
    [[4, 3, 2, 1, 0], false, true],
    [[0, 1, 2, 3, 4, 5], false, false],
    [[0, 1, 2, 3], false, false],
  ])("%j: every day %s, weekdays %s", (days, every, workweek) => {
    expect(isEveryDay(days)).toBe(every);
    expect(isWorkweek(days)).toBe(workweek);
  });

  test("outside input keeps valid days once, Monday first", () => {
    expect(normalizeDays([3, "1", 3, 0, 8, null])).toEqual([0, 3]);
    expect(normalizeDays("0,1")).toEqual([]);
  });

  test("names start on Monday in the interface language", () => {
    expect(weekdayNames("en-US", "long")[0]).toBe("Monday");
    expect(weekdayNames("en-US", "narrow")).toEqual(["M", "T", "W", "T", "F", "S", "S"]);
    expect(weekdayNames("es-MX", "long")[6]).toBe("domingo");
  });

  const names = ["Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"];
  test.each([
    [[0, 1, 2, 4], "Lun–Mié, Vie"],
    [[0, 1], "Lun, Mar"],
    [[0, 1, 2, 3, 4, 5, 6], "Lun–Dom"],
    [[6, 0, 5], "Lun, Sáb, Dom"],
    [[], ""],
  ])("%j reads %s", (days, text) => {
    expect(dayRangeText(days, names)).toBe(text);
  });
});

describe("time of day", () => {
  test.each([
    ["09:00", 540],
    ["9:00", 540],
    ["00:00", 0],
    ["23:59", 1439],
    ["25:99", null],
    ["24:00", null],
    ["12:60", null],
    ["9:5", null],
    ["0900", null],
    [" 9:00", null],
    ["", null],
  ])("%s is %s", (text, minutes) => {
    expect(parseTimeOfDay(text)).toBe(minutes);
  });

  test("the strict form takes only two-digit hours", () => {
    expect(parseTimeOfDay("9:00", { twoDigitHours: true })).toBeNull();
    expect(parseTimeOfDay("17:30", { twoDigitHours: true })).toBe(1050);
  });

  test.each([
    [540, "09:00"],
    [0, "00:00"],
    [1439, "23:59"],
    [1440 + 61, "01:01"],
  ])("%i minutes read %s", (minutes, text) => {
    expect(formatTimeOfDay(minutes)).toBe(text);
  });
});

describe("time zones", () => {
  test.each([
    ["America/Mexico_City", true],
    ["UTC", true],
    ["Mars/Olympus", false],
    ["", false],
  ])("%s is a zone: %s", (zone, valid) => {
    expect(isTimeZone(zone)).toBe(valid);
  });

  test("the list falls back when the browser lists none, and always holds the current zone", () => {
    expect(timeZoneList(null, () => [])).toEqual(FALLBACK_TIME_ZONES);
    expect(timeZoneList("Asia/Tokyo", () => [])).toEqual(["Asia/Tokyo", ...FALLBACK_TIME_ZONES]);
    expect(timeZoneList("UTC", () => ["UTC", "Europe/Madrid"])).toEqual(["UTC", "Europe/Madrid"]);
    expect(timeZoneList(null, () => { throw new Error("none"); })).toEqual(FALLBACK_TIME_ZONES);
  });

  test("Mexico's zones form their own group", () => {
    const groups = timeZoneGroups("Europe/Madrid", () => ["America/Cancun", "Europe/Madrid", "America/Tijuana"]);
    expect(groups).toEqual({ mexico: ["America/Cancun", "America/Tijuana"], other: ["Europe/Madrid"] });
  });

  test.each([
    ["America/Mexico_City", "en", "Mexico City"],
    ["America/Mexico_City", "es", "Ciudad de México"],
    ["America/Argentina/Buenos_Aires", "es", "Buenos Aires"],
    ["UTC", "en", "UTC"],
  ])("%s in %s reads %s", (zone, language, place) => {
    expect(timeZonePlace(zone, language)).toBe(place);
  });

  test("a label adds the zone's long name in brackets", () => {
    expect(timeZoneLabel("America/New_York", "en-US")).toBe("New York (Eastern Time)");
  });

  test("a moment's wall clock in a zone, and UTC for an unknown zone", () => {
    const moment = Date.UTC(2026, 0, 2, 3, 30); // Friday 03:30 UTC
    expect(zonedParts(moment, "America/Mexico_City")).toEqual({ year: 2026, month: 1, day: 1, weekday: 3, minutes: 21 * 60 + 30 });
    expect(zonedParts(moment, "Asia/Tokyo")).toMatchObject({ day: 2, weekday: 4, minutes: 12 * 60 + 30 });
    expect(zonedParts(moment, "Nowhere/City")).toMatchObject({ day: 2, weekday: 4, minutes: 3 * 60 + 30 });
  });
});
