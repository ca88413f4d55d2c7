import { describe, expect, test } from "vitest";
import { translate, translateEn } from "./translate";
import type { ExtraMessages } from "./types";

const extra: ExtraMessages = {
  en: {
    "common.save": "Extra save",
    "x.onlyExtra": "English extra",
    "x.onlyEnglishExtra": "Only in English",
    "x.agents": { one: "{count} agent", other: "{count} agents" },
    "x.names": { one: "{names} is busy", other: "{names} are busy" },
    "x.thread": { one: "{Who} couldn't be asked. Try {who} again.", other: "{Who} couldn't be asked." },
  },
  es: {
    "common.save": "Guardar extra",
    "x.onlyExtra": "Extra en español",
    "x.agents": { one: "{count} agente", other: "{count} agentes" },
  },
};

describe("lookup", () => {
  test.each([
    ["the web catalog of the language first", "es", "common.save", "Guardar"],
    ["then the extra messages of the language", "es", "x.onlyExtra", "Extra en español"],
    ["then the English extra messages", "es", "x.onlyEnglishExtra", "Only in English"],
    ["else the key itself", "es", "x.nowhere", "x.nowhere"],
    ["the key itself for what every object inherits", "es", "constructor", "constructor"],
    ["the key itself for an inherited method", "en", "toString", "toString"],
    ["the key itself for the prototype's name", "es", "__proto__", "__proto__"],
  ] as const)("takes %s", (_case, language, key, expected) => {
    expect(translate(language, key, undefined, extra)).toBe(expected);
  });

  test("English without extra messages", () => {
    expect(translateEn("common.cancel")).toBe("Cancel");
    expect(translateEn("x.onlyExtra")).toBe("x.onlyExtra");
  });
});

describe("plurals", () => {
  test.each([
    ["en", { count: 1 }, "1 agent"],
    ["en", { count: 0 }, "0 agents"],
    ["en", undefined, "{count} agents"],
    ["en", { count: "1" }, "1 agents"],
    ["es", { count: 1 }, "1 agente"],
    ["es", { count: 0 }, "0 agentes"],
    ["es", { count: 1_000_000 }, "1000000 agentes"],
    ["es", { count: 1.5 }, "1.5 agentes"],
  ] as const)("%s with %j", (language, values, expected) => {
    expect(translate(language, "x.agents", values, extra)).toBe(expected);
  });

  test("the form can follow a count that the text does not show", () => {
    expect(translate("en", "x.names", { count: 2, names: "Ana and Luis" }, extra)).toBe("Ana and Luis are busy");
  });
});

describe("placeholders", () => {
  test("names are case-sensitive", () => {
    expect(translate("en", "x.thread", { count: 1, Who: "Ana", who: "her" }, extra)).toBe(
      "Ana couldn't be asked. Try her again.",
    );
  });

  test("values are inserted literally, in one pass", () => {
    expect(translate("en", "x.agents", { count: 2 }, { en: { "x.agents": "{a} / {b}" } })).toBe("{a} / {b}");
    const text = { en: { "x.pair": "{a} and {b}" } };
    expect(translate("en", "x.pair", { a: "$&", b: "{a}" }, text)).toBe("$& and {a}");
    expect(translate("en", "x.pair", { a: "{b}", b: "$1" }, text)).toBe("{b} and $1");
  });

  test("a placeholder without a value, or a text without values, stays as written", () => {
    const text = { en: { "x.pair": "{first} then {second}" } };
    expect(translate("en", "x.pair", { first: "one" }, text)).toBe("one then {second}");
    expect(translate("en", "x.pair", undefined, text)).toBe("{first} then {second}");
  });
});
