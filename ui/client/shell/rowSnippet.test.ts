import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import { plainPreview, rowSnippet } from "./rowSnippet";

describe("a row's snippet", () => {
  test.each([
    ["a code fence shows its code, not the fence", "Try this:\n```bash\nnpm test\n```", "Try this: npm test"],
    ["headings, quotes and list marks go", "# Plan\n> note\n- one\n- [x] two\n3. three", "Plan note one two three"],
    ["emphasis and inline code lose their marks", "**Done**: ran `make` and _then_ *tests*", "Done: ran make and then tests"],
    ["links and pictures show their text", "See [the log](https://x.test/log) ![chart](c.png)", "See the log chart"],
    ["snake_case names stay whole", "called read_file on my_notes", "called read_file on my_notes"],
  ])("%s", (_name, markdown, expected) => {
    expect(plainPreview(markdown)).toBe(expected);
  });

  test("a system note shows its label in Spanish, and its own words in English", () => {
    const row = { snippet: "**Task reported back**\nForge finished the report.", snippet_source: "delegation_outcome" };
    const es = (key: string) => translate("es", key);
    const en = (key: string) => translate("en", key);
    expect(rowSnippet(row, es, "es")).toBe(es("conversation.aside.outcome"));
    expect(rowSnippet(row, en, "en")).toBe("Task reported back Forge finished the report.");
    expect(rowSnippet({ snippet: "**hola**" }, es, "es")).toBe("hola");
  });
});
