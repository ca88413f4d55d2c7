import { describe, expect, test, vi } from "vitest";
import { translate } from "../i18n/translate";
import type { Language } from "../i18n/types";
import { checkHours, defaultWeek, emptyWeek, hoursProblemText, hoursSummary, nextRange, showTime, type TimeRange, type WeekHours } from "./hours";
import { LatestWrites } from "./latestWrites";
import { buildPreview } from "./preview";
import { aheadText, defaultRules, readRules, withCurrent, zoneName } from "./rules";
import { checkServices, keepUnsaved, newService, servicesToSend, type Service } from "./services";

const en = (key: string, values?: Record<string, string | number>) => translate("en", key, values);
const tFor = (language: Language) => (key: string, values?: Record<string, string | number>) => translate(language, key, values);

function week(days: Partial<WeekHours>): WeekHours {
  return { ...emptyWeek(), ...days };
}

describe("the hours check", () => {
  test.each<[string, WeekHours, string | null]>([
    ["Monday from evening to morning", week({ mon: [["18:00", "09:00"]] }), "Monday: 6:00 PM–9:00 AM ends before it starts."],
    ["a range that starts and ends at once", week({ wed: [["10:00", "10:00"]] }), "Wednesday: 10:00 AM–10:00 AM ends before it starts."],
    [
      "Tuesday's morning and afternoon overlapping",
      week({ tue: [["12:00", "18:00"], ["09:00", "13:00"]] }),
      "Tuesday: 9:00 AM–1:00 PM overlaps 12:00 PM–6:00 PM. Hours on the same day can’t overlap.",
    ],
    ["ranges that only touch", week({ tue: [["09:00", "13:00"], ["13:00", "18:00"]] }), null],
    ["one-digit hours", week({ fri: [["9:00", "10:00"]] }), null],
    ["hours out of range", week({ thu: [["25:99", "26:00"]] }), "Thursday: fill in both times."],
    ["an hour past the day", week({ thu: [["08:00", "24:30"]] }), "Thursday: fill in both times."],
    ["an empty time", week({ sat: [["09:00", ""]] }), "Saturday: fill in both times."],
    // Compared as text, "9:00" would come after "10:00".
    ["times compared as minutes, not as text", week({ mon: [["9:00", "10:00"], ["10:00", "11:00"]] }), null],
    ["no day at all", emptyWeek(), "Pick at least one day and a time range before customers can book."],
    ["the default week", defaultWeek(), null],
  ])("%s", (_, hours, expected) => {
    const problem = checkHours(hours);
    expect(problem === null ? null : hoursProblemText(problem, "en", en)).toBe(expected);
  });

  test("reports the first problem in weekday order", () => {
    expect(checkHours(week({ sun: [["x", "10:00"]], mon: [["12:00", "11:00"]] }))).toMatchObject({ kind: "badRange", day: "mon" });
  });
});

test.each<[string, TimeRange[], TimeRange]>([
  ["an empty day", [], ["09:00", "18:00"]],
  ["after a range", [["09:00", "13:00"]], ["13:00", "14:00"]],
  ["after the latest end", [["15:00", "16:30"], ["09:00", "10:00"]], ["16:30", "17:30"]],
  ["capped before midnight", [["20:00", "23:30"]], ["23:30", "23:59"]],
])("adding hours to %s", (_, ranges, expected) => {
  expect(nextRange(ranges)).toEqual(expected);
});

test.each<[string, Language, string]>([
  ["0:00", "en", "12:00 AM"],
  ["12:00", "en", "12:00 PM"],
  ["09:05", "en", "9:05 AM"],
  ["23:59", "en", "11:59 PM"],
  ["0:00", "es", "0:00"],
  ["18:30", "es", "18:30"],
])("%s reads in %s as %s", (time, language, expected) => {
  expect(showTime(time, language)).toBe(expected);
});

test.each<[Language, WeekHours, string]>([
  ["en", defaultWeek(), "Mon–Fri 9:00 AM–6:00 PM"],
  ["es", week({ mon: [["09:00", "13:00"], ["15:00", "19:00"]], wed: [["09:00", "13:00"], ["15:00", "19:00"]], sat: [["10:00", "14:00"]] }), "lun y mié 9:00–13:00 y 15:00–19:00, sáb 10:00–14:00"],
])("the hours summary in %s", (language, hours, expected) => {
  expect(hoursSummary(hours, language, tFor(language))).toBe(expected);
});

describe("services", () => {
  const named = (...names: string[]): Service[] => names.map((name, index) => ({ ...newService(name), id: String(index) }));
  test.each<[string[], string | null]>([
    [["Corte", "corte"], "duplicate"],
    [["Sesión", "Sesion"], "duplicate"],
    [["Corte ", "CORTÉ"], "duplicate"],
    [["Corte", "Tinte"], null],
    [["Corte", "  "], "needsName"],
  ])("%j", (names, expected) => {
    expect(checkServices(named(...names))).toBe(expected);
  });

  test("are sent with names and prices trimmed and an empty price as none", () => {
    const sent = servicesToSend([{ ...newService(" Corte "), price: "  " }, { ...newService("Tinte"), price: " $300 " }]);
    expect(sent.map((service) => [service.name, service.price])).toEqual([["Corte", null], ["Tinte", "$300"]]);
  });

  test.each<[string, Service[], Service[], string[], string[]]>([
    ["nothing typed: what was read", named("Corte", "Tinte"), named("Corte", "Tinte"), [], ["Corte", "Tinte"]],
    ["a name half typed keeps its text", [...named("Corte", "Tinte")], [named("Corte")[0]!, { ...named("", "Tin")[1]! }], ["1"], ["Corte", "Tin"]],
    ["a name typed but written: what was read", named("Corte", "Tinte"), [named("Corte")[0]!, { ...named("", "Tin")[1]! }], [], ["Corte", "Tinte"]],
    ["an added row stays where it was", named("Corte", "Tinte"), [...named("Corte"), { ...newService("Lav"), id: "new" }, named("", "Tinte")[1]!], ["new"], ["Corte", "Lav", "Tinte"]],
    ["another's new row comes in", named("Corte", "Tinte", "Peinado"), named("Corte", "Tinte"), [], ["Corte", "Tinte", "Peinado"]],
  ])("read again: %s", (_, read, shown, unsaved, expected) => {
    expect(keepUnsaved(read, shown, new Set(unsaved)).map((row) => row.name)).toEqual(expected);
  });

  test("new ones get eight hexadecimal digits and an hour", () => {
    const service = newService("Corte");
    expect(service.id).toMatch(/^[0-9a-f]{8}$/);
    expect(service.duration_min).toBe(60);
  });
});

describe("rules", () => {
  test.each<[string | null, string | null, string]>([
    ["America/Bogota", "Europe/Madrid", "America/Bogota"],
    [null, "Europe/Madrid", "Europe/Madrid"],
    [null, null, "UTC"],
  ])("default to the view's zone %s, else the computer's %s", (server, computer, expected) => {
    expect(defaultRules(server, () => computer)).toMatchObject({ timezone: expected, gap_min: 15, min_notice_h: 24, horizon_d: 30, per_customer: 1, change_window_h: 24, notify: true, bookable_calendar_id: null });
  });

  test("read from a reply keep a chosen no-limit and fill what is missing", () => {
    expect(readRules({ per_customer: null, change_window_h: null, gap_min: "x" }, "UTC")).toMatchObject({ per_customer: null, change_window_h: null, gap_min: 15, hours: defaultWeek() });
  });

  test.each<[readonly (number | null)[], number | null, (number | null)[]]>([
    [[0, 5, 10, 15], 7, [0, 5, 7, 10, 15]],
    [[1, 2, 3, null], 5, [1, 2, 3, 5, null]],
    [[24, 48, 2, null], 6, [24, 48, 2, 6, null]],
    [[24, 48, 2, null], 48, [24, 48, 2, null]],
  ])("choices %j with the current %s", (choices, current, expected) => {
    expect(withCurrent(choices, current)).toEqual(expected);
  });

  test.each<[number, string]>([
    [1, "1 hour ahead"],
    [24, "24 hours ahead"],
    [36, "36 hours ahead"],
    [48, "2 days ahead"],
    [168, "7 days ahead"],
  ])("%i hours read as %s", (hours, expected) => {
    expect(aheadText(hours, en)).toBe(expected);
  });
});

describe("rules written at once", () => {
  test("wait for the write in flight and then send only the latest change", async () => {
    vi.useFakeTimers();
    try {
      const sent: string[] = [];
      const send = vi.fn((key: string, value: string) => {
        sent.push(`${key}:${value}`);
        return new Promise<void>((resolve) => setTimeout(resolve, 5_000));
      });
      const settled = vi.fn();
      const writes = new LatestWrites(send, settled);
      writes.write("ana", "1");
      writes.write("ana", "2");
      writes.write("ana", "3");
      writes.write("luis", "a");
      expect(sent).toEqual(["ana:1", "luis:a"]);
      expect(writes.busy).toBe(true);
      await vi.advanceTimersByTimeAsync(5_000);
      expect(sent).toEqual(["ana:1", "luis:a", "ana:3"]);
      await vi.advanceTimersByTimeAsync(5_000);
      expect(sent).toHaveLength(3);
      expect(writes.busy).toBe(false);
      expect(settled).toHaveBeenCalledTimes(3);
    } finally {
      vi.useRealTimers();
    }
  });

  test("go on after a failed write", async () => {
    const failure = new Error("down");
    const send = vi.fn().mockRejectedValueOnce(failure).mockResolvedValue(undefined);
    const settled = vi.fn();
    const writes = new LatestWrites<string>(send, settled);
    writes.write("ana", "1");
    writes.write("ana", "2");
    await vi.waitFor(() => expect(settled).toHaveBeenCalledTimes(2));
    expect(settled.mock.calls).toEqual([["ana", failure], ["ana", null]]);
  });
});

describe("the preview", () => {
  const calendar = (id: string, share: "off" | "busy" | "shared", extra: Record<string, unknown> = {}) => ({ id, name: id, color: "", share, read_only: false, audience: "team" as const, new: false, ...extra });
  const person = (name: string, calendars: ReturnType<typeof calendar>[], fields: Record<string, unknown> = {}) =>
    ({ tc_connection_id: name, signer: name, name, provider: "google", address: "", connected_at: "", status: "active", calendars, rules: null, ...fields }) as never;
  const cut = newService("Cut");

  test.each<[string, unknown[], Partial<Record<"customerCan" | "teamCan", string[]>>]>([
    ["nobody connected", [], { customerCan: ["Nothing with calendars yet"], teamCan: ["Nothing with calendars yet"] }],
    ["no calendar open to customers", [person("Ana", [calendar("Work", "shared"), calendar("Home", "busy")])], {
      customerCan: ["Nothing with calendars: no calendar is open to customers"],
      teamCan: ["See and add events in Work", "Change or cancel events there, Harbor asking the teammate first", "See when Ana is busy in Home"],
    }],
    ["a customer calendar of a paused person", [person("Ana", [calendar("Work", "shared", { audience: "customers" })], { status: "paused" })], {
      customerCan: ["Nothing with calendars: no calendar is open to customers"],
    }],
    ["a customer calendar without limits", [person("Ana", [calendar("Work", "shared", { audience: "customers" }), calendar("Holidays", "shared", { read_only: true })], { rules: { ...defaultRules("UTC"), per_customer: null, change_window_h: null, min_notice_h: 48 } })], {
      customerCan: [
        "Ask when Ana is free: Harbor offers Cut (1 hour), Mon–Fri 9:00 AM–6:00 PM, UTC time, from 2 days to 30 days ahead",
        "Book one of those times",
        "Ask to cancel or move their session: Harbor passes it to the team",
      ],
      teamCan: ["See and add events in Work", "Change or cancel events there, Harbor asking the teammate first", "Read Holidays (read-only)"],
    }],
  ])("with %s", (_, people, expected) => {
    const preview = buildPreview(people as never, [cut], "Harbor", "UTC", "en", en);
    for (const [panel, lines] of Object.entries(expected)) expect(preview[panel as "customerCan" | "teamCan"]).toEqual(lines);
  });
});

test.each<[string, Language, string]>([
  ["America/Mexico_City", "es", "la Ciudad de México"],
  ["America/Mexico_City", "en", "Mexico City"],
  ["America/Bogota", "en", "Bogotá"],
  ["America/New_York", "es", "Nueva York"],
  ["America/Argentina/Buenos_Aires", "es", "Buenos Aires"],
  ["Asia/Ho_Chi_Minh", "en", "Ho Chi Minh"],
])("the zone %s is named in %s %s", (zone, language, expected) => {
  expect(zoneName(zone, language)).toBe(expected);
});
