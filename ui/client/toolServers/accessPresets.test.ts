import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import type { Mode, ReadMode } from "./records";
import { effectiveModes, presetOf } from "./accessPresets";
import { accessSentence } from "./accessSentences";

const en = (key: string, values?: Record<string, string | number>) => translate("en", key, values);
const READS: ReadMode[] = ["never", "always"];
const MODES: Mode[] = ["never", "ask", "attended", "always"];
const NAMED: Record<string, string> = {
  "never never never": "off",
  "always never never": "look-only",
  "always attended attended": "does-what-i-ask",
  "always attended never": "nothing-irreversible",
};

describe("access presets", () => {
  const triples = READS.flatMap((read) => MODES.flatMap((change) => MODES.map((irreversible) => ({ read, change, irreversible }))));

  test.each(triples)("$read/$change/$irreversible is named by its preset or custom", (modes) => {
    const expected = NAMED[`${modes.read} ${modes.change} ${modes.irreversible}`] ?? "custom";
    expect(presetOf(modes)).toBe(expected);
    const sentence = accessSentence(modes, "Forge", "Tracker", en);
    if (expected === "custom") {
      expect(sentence).toMatch(/^Forge (reads Tracker any time|doesn't read Tracker), /);
      expect(sentence).toContain(en(`connect.who.change.${modes.change}`));
      expect(sentence).toContain(en(`connect.who.irreversible.${modes.irreversible}`));
    } else {
      expect(sentence).toBe(en(`connect.who.says.${expected}`, { system: "Tracker" }));
    }
  });

  const grant = (agent_id: string, read: ReadMode, change: Mode, irreversible: Mode) => ({
    server_id: "s",
    agent_id,
    read,
    change,
    irreversible,
    created_at: "",
    updated_at: "",
    held_back: null,
  });

  test("an agent's own grant wins over the one for later agents, which wins over nothing", () => {
    const grants = [grant("*", "always", "never", "never"), grant("agent-forge", "always", "attended", "never")];
    expect(presetOf(effectiveModes(grants, "agent-forge"))).toBe("nothing-irreversible");
    expect(presetOf(effectiveModes(grants, "agent-scout"))).toBe("look-only");
    expect(presetOf(effectiveModes([], "agent-scout"))).toBe("off");
  });
});
