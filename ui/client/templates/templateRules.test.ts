import { afterEach, describe, expect, test, vi } from "vitest";
import { ApiError } from "../api/errors";
import { translate } from "../i18n/translate";
import type { Language } from "../i18n/types";
import { carriedAnswers, createOutcome, PersonalChecks, type CheckState } from "./personalChecks";
import {
  cardCost,
  estimateLines,
  firstRuns,
  formatPrice,
  galleryView,
  givenAnswers,
  previewParts,
  readCard,
  readPage,
  readPrice,
  whenLabel,
  type Question,
  type TemplateCard,
} from "./templateRules";

const t = (language: Language) => (key: string, values?: Record<string, string | number>) => translate(language, key, values);
const en = t("en");
const when = (kind: string, days: number[] | null) => ({ kind, at: "09:00", days: days as never, cron: "" });

describe("when labels", () => {
  test.each([
    [when("cron", [0]), "On a schedule"],
    [when("once", null), "Once"],
    [when("hours", [0, 1]), "Through the day"],
    [when("daily", null), "Every day"],
    [when("daily", [0, 1, 2, 3, 4, 5, 6]), "Every day"],
    [when("daily", [2]), "Wednesdays"],
    [when("daily", [0, 1, 2, 3, 4]), "Weekdays"],
    [when("daily", [5, 0]), "Mon, Sat"],
  ])("%j reads %s", (line, label) => {
    expect(whenLabel(line, en)).toBe(label);
  });

  test("short day names follow the interface language", () => {
    expect(whenLabel(when("daily", [0, 5]), t("es"))).toBe("Lun, Sáb");
  });
});

const questions: Question[] = [
  { key: "business_name", label: "Business", kind: "text", required: true, example: "Casa Luna" },
  { key: "hours", label: "Hours", kind: "hours", required: true, example: "" },
  { key: "services", label: "Services", kind: "list", required: false, example: "" },
].map((question) => ({ choices: [], ...question }));
const shortDays = ["Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"];
const render = (text: string, answers: Record<string, unknown>) =>
  previewParts(text, questions, answers as never, [{ key: "inbox", label: "your email", kind: "mailbox", required: true, why: "" }], shortDays)
    .map((part) => (part.filled ? `[${part.text}]` : part.text))
    .join("");

describe("sample messages", () => {
  test.each([
    ["Hi from {{ business_name }}!", {}, "Hi from [Casa Luna]!"],
    ["Hi from {{business_name}}!", { business_name: " Sol " }, "Hi from [Sol]!"],
    ["Open {{hours}}.", { hours: { days: [0, 1, 2, 4], start: "09:00", end: "18:00" } }, "Open [Lun–Mié, Vie 09:00–18:00]."],
    ["Open {{hours}}.", { hours: { days: [0, 1], start: "09:00", end: "14:00" } }, "Open [Lun, Mar 09:00–14:00]."],
    ["Write to {{ role:inbox }}.", {}, "Write to [your email]."],
    ["Gone:{{ nothing }}{{role:nobody}}.", {}, "Gone:."],
    ["We sell {{services}}.", { services: "bread\ncake, coffee" }, "We sell [bread, cake, coffee]."],
    ["Kept {{ Upper }} as text.", {}, "Kept {{ Upper }} as text."],
  ])("%s", (text, answers, shown) => {
    expect(render(text, answers)).toBe(shown);
  });

  test("only given answers are sent", () => {
    expect(givenAnswers({ a: " ", b: "x", c: null, h: { days: [], start: "09:00", end: "18:00" }, k: { days: [1], start: "09:00", end: "10:00" } })).toEqual({
      b: "x",
      k: { days: [1], start: "09:00", end: "10:00" },
    });
  });
});

describe("prices and estimates", () => {
  test.each([
    [{ currency: "MXN", monthly_minor: 19900 }, "en-US", "MX$199.00"],
    [{ currency: "JPY", monthly_minor: 1200 }, "en-US", "¥1,200"],
    [{ currency: "KWD", monthly_minor: 12345 }, "en-US", "KWD 12.345"],
  ])("%j in %s is %s", (price, locale, text) => {
    expect(formatPrice(price, locale).replace(/\u00a0/g, " ")).toBe(text);
  });

  test.each([
    [{ currency: "usd", monthly_minor: 100 }, null],
    [{ currency: "USD", monthly_minor: -1 }, null],
    [{ currency: "USD", monthly_minor: 1.5 }, null],
    [{ currency: "USD", monthly_minor: 2 ** 60 }, null],
    [{ currency: "USD", monthly_minor: 0 }, { currency: "USD", monthly_minor: 0 }],
  ])("price %j reads %j", (raw, price) => {
    expect(readPrice(raw)).toEqual(price);
  });

  const estimate = { runs: 1, own_key: false, metered: true, share_pct: 3, biggest: { kind: "keeps_watch", title: "", runs: 1 }, routine: [], keeps_watch: null };
  test("estimate lines and the card's cost", () => {
    expect(estimateLines(estimate, en)).toEqual(["About 1 run a month, about 3% of your plan’s monthly allowance with typical use.", "Keeps watch is 1 of them."]);
    expect(estimateLines({ ...estimate, runs: 40, own_key: true }, en)).toEqual(["About 40 runs a month.", "They’re billed to your own AI service account, not to Ovra."]);
    expect(estimateLines({ ...estimate, runs: 40, metered: false }, en)).toEqual(["About 40 runs a month."]);
    expect(cardCost({ ...estimate, runs: 0 }, en)).toBeNull();
    expect(cardCost({ ...estimate, runs: 22, share_pct: null }, en)).toBe("About 22 runs a month");
  });
});

describe("the gallery", () => {
  const card = (slug: string, language: string, author: string, kind = "community") => readCard({ slug, name: slug, language, author: { name: author, kind } })!;
  const cards: TemplateCard[] = [card("a", "en", "Ovra", "platform"), card("b", "es-MX", "Luna"), card("c", "en_US", "Harbor"), card("d", "es", "Luna")];

  test("cards in the interface language, the others counted; all when none match", () => {
    const spanish = galleryView(cards, "es", false, "");
    expect([spanish.groups.map((g) => g.cards.map((c) => c.slug)), spanish.hidden]).toEqual([[["b", "d"]], 2]);
    const english = galleryView(cards, "en", false, "");
    expect(english.groups.map((g) => g.author)).toEqual(["Harbor", "Ovra"]);
    const french = galleryView(cards, "fr", false, "");
    expect([french.groups.flatMap((g) => g.cards).length, french.hidden]).toEqual([4, 0]);
    expect(galleryView(cards, "es", true, "D").groups.flatMap((g) => g.cards.map((c) => c.slug))).toEqual(["d"]);
  });
});

describe("first runs", () => {
  afterEach(() => vi.useRealTimers());
  const item = (at: string, days: number[] | null, timezone = "UTC", extra = {}) => ({ title: at, enabled: true, paused: false, at, days, timezone, ...extra });
  // Friday 2 January 2026, 09:00 UTC.
  const friday = Date.UTC(2026, 0, 2, 9, 0);

  test("an item whose time passed on Friday comes on Monday", () => {
    expect(firstRuns([item("08:00", [0, 1, 2, 3, 4])], friday)).toEqual([{ title: "08:00", inDays: 3, at: "08:00", date: { year: 2026, month: 1, day: 5 } }]);
  });

  test("the item's own zone decides the day, whatever the browser's", () => {
    // 09:00 UTC is 18:00 on Friday in Tokyo and 03:00 on Friday in Mexico City.
    expect(firstRuns([item("08:00", [4], "Asia/Tokyo")], friday)[0]!.inDays).toBe(7);
    expect(firstRuns([item("08:00", [4], "America/Mexico_City")], friday)[0]!.inDays).toBe(0);
  });

  test("the browser's own zone changes nothing", () => {
    const items = [item("08:00", [4], "America/Mexico_City"), item("17:00", [0, 4], "Asia/Tokyo")];
    const zone = process.env.TZ;
    const under = (tz: string) => {
      process.env.TZ = tz;
      return firstRuns(items, friday);
    };
    try {
      expect(under("Pacific/Kiritimati")).toEqual(under("America/Los_Angeles"));
      expect(under("UTC").map((run) => [run.title, run.inDays])).toEqual([["08:00", 0], ["17:00", 3]]);
    } finally {
      process.env.TZ = zone;
    }
  });

  test("off, paused and timeless items do not run; the earliest three are kept", () => {
    const items = [item("10:00", null), item("09:30", null), item("23:00", null), item("09:45", null), item("11:00", null, "UTC", { enabled: false }), item("12:00", null, "UTC", { paused: true }), item("", null)];
    expect(firstRuns(items, friday).map((run) => run.at)).toEqual(["09:30", "09:45", "10:00"]);
  });
});

describe("the personal assistant's checks", () => {
  const page = readPage({ slug: "personal-assistant", name: "PA", type: "personal", language: "en", author: { name: "Ovra", kind: "platform" }, version: 3, price: null })!;
  const me = { id: "user-ana", role: "user" };
  const checks = (api: { getMe: () => Promise<unknown>; getTemplate: () => Promise<unknown> }, generation = { value: 1 }) => {
    const states: CheckState[] = [];
    return { checker: new PersonalChecks(api, page, () => generation.value, (state) => states.push(state)), states };
  };

  test.each([
    [401, undefined, "unverified"],
    [403, undefined, "unverified"],
    [404, undefined, "unverified"],
    [412, undefined, "unverified"],
    [409, "agents.other", "unverified"],
    [409, "templates.name_taken", "nameTaken"],
    [422, "templates.bad_version", "badVersion"],
    [500, undefined, "unknown"],
  ])("a create answered %i %s is %s", (status, code, kind) => {
    expect(createOutcome(new ApiError("no", status, code), true).kind).toBe(kind);
  });

  test("a lost answer or a server error leaves any create unknown; a plain refusal failed", () => {
    expect(createOutcome(new TypeError("network"), false).kind).toBe("unknown");
    expect(createOutcome(new ApiError("no", 502), false).kind).toBe("unknown");
    expect(createOutcome(new ApiError("no", 400, undefined, "Bad name"), false)).toEqual({ kind: "failed", message: "Bad name" });
    expect(createOutcome(new ApiError("no", 422, undefined, "x", { errors: { city: "needed" } }), false)).toEqual({ kind: "fields", errors: { city: "needed" } });
  });

  test.each([
    [{ ...me, usage_enforced: true, has_plan: false }, { version: 3 }, "access"],
    [me, { version: 4 }, "updated"],
    [me, { version: 2 }, "template"],
    [me, { version: 3, language: "es" }, "template"],
    [me, { version: 3, price: { currency: "usd", monthly_minor: 1 } }, "unverified"],
    [{ ...me, role: "guest" }, { version: 3 }, "unverified"],
    [me, { version: 3 }, null],
  ])("account %j and template %j give %s", async (account, changes, issue) => {
    const { checker } = checks({ getMe: async () => account, getTemplate: async () => ({ ...page, ...changes }) });
    await checker.check("next");
    expect(checker.state.issue).toBe(issue);
  });

  test("a rejected version is unavailable, another user is refused, and a priced assistant never passes the create check", async () => {
    let template: Record<string, unknown> = { ...page };
    let account: Record<string, unknown> = me;
    const { checker } = checks({ getMe: async () => account, getTemplate: async () => template });
    await checker.check("next");
    checker.rejectVersion();
    await checker.check("next");
    expect(checker.state.issue).toBe("unavailable");
    template = { ...page, price: { currency: "USD", monthly_minor: 500 } };
    const priced = checks({ getMe: async () => account, getTemplate: async () => template }).checker;
    await priced.check("next");
    expect(await priced.check("create")).toBe(false);
    expect(await priced.check("create")).toBe(false);
    expect(priced.state.issue).toBe("changed");
    account = { id: "user-other" };
    await priced.check("refresh");
    expect(priced.state.issue).toBe("account");
  });

  test("an answer arriving after a newer check, or after the sign-in changed, is dropped", async () => {
    const answers: ((value: unknown) => void)[] = [];
    const generation = { value: 1 };
    const { checker } = checks({ getMe: () => new Promise((resolve) => answers.push(resolve)), getTemplate: async () => ({ ...page, version: 4 }) }, generation);
    const first = checker.check("next");
    const second = checker.check("next");
    answers[1]!(me);
    await second;
    answers[0]!({ ...me, usage_enforced: true });
    await first;
    expect(checker.state.issue).toBe("updated");
    const third = checker.check("next");
    generation.value = 2;
    answers[2]!({ ...me, usage_enforced: true, has_plan: false });
    await third;
    expect(checker.state.issue).toBe("updated");
  });

  test("answers carry over to a new version when the key and kind still match", () => {
    const from = readPage({ slug: "p", fillins: [{ key: "a", kind: "text" }, { key: "b", kind: "choice", choices: ["x", "y"] }, { key: "c", kind: "text" }] })!;
    const to = readPage({ slug: "p", fillins: [{ key: "a", kind: "text" }, { key: "b", kind: "choice", choices: ["y"] }, { key: "c", kind: "number" }] })!;
    expect(carriedAnswers({ a: "1", b: "x", c: "2", gone: "3" }, from, to)).toEqual({ a: "1" });
  });
});
