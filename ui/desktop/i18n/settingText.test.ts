import { expect, test } from "vitest";
import { formatList } from "./formatList";
import { choiceText, pageTitle, settingText } from "./settingText";
import { translateDesktopIn } from "./translateDesktop";

const es = (key: string) => translateDesktopIn("es", key);

test.each([
  ["our own label", { key: "voice_mode", label: "Mode" }, "label", "Modo de voz"],
  ["the agent's label for a key we don't know", { key: "new_thing", label: "New thing" }, "label", "New thing"],
  ["the agent's help for a key we don't know", { key: "new_thing", help: "Helps." }, "help", "Helps."],
  ["nothing when neither has one", { key: "new_thing", label: 3 }, "label", ""],
] as const)("a setting text uses %s", (_case, setting, part, expected) => {
  expect(settingText(es, setting, part)).toBe(expected);
});

test("choices and page names fall back to the raw value", () => {
  expect(choiceText(es, "voice_mode", "ptt")).toBe("Presionar para hablar");
  expect(choiceText(es, "voice_mode", "whisper")).toBe("whisper");
  expect(pageTitle(es, "Inference")).toBe("Modelos de IA");
  expect(pageTitle(es, "Experiments")).toBe("Experiments");
});

test("lists read as a sentence in each language", () => {
  expect(formatList("en", ["a reply in progress", "a question waiting for you"])).toBe(
    "a reply in progress and a question waiting for you",
  );
  expect(formatList("es", ["uno", "dos", "tres"])).toBe("uno, dos y tres");
});
