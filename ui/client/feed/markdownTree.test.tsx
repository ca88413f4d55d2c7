import Markdown from "react-markdown";
import { renderToStaticMarkup } from "react-dom/server";
import remarkGfm from "remark-gfm";
import { describe, expect, test } from "vitest";
import { growingMarkdown, markdownElements, type Components, type GrowingMarkdown } from "./markdownTree";

// Components that show what they were given, so that a difference in what reaches them shows too.
const components: Partial<Components> = {
  a: ({ href, children }) => <a data-href={href}>{children}</a>,
  pre: ({ node }) => <pre data-node={node?.tagName}>{node?.children.length}</pre>,
  code: ({ children }) => <code className="inline">{children}</code>,
};

test.each([
  ["emphasis, code and strikethrough", "Hello *world* and **bold** `code` ~~gone~~"],
  ["raw HTML, inline and as a block", "# Title\n\nA <b>tag</b> and <script>x</script>\n\n<div onclick=1>block</div>"],
  ["a table", "| a | b |\n|---|---|\n| 1 | 2 |"],
  ["task and ordered lists", "- [ ] task\n- [x] done\n\n1. one\n2. two"],
  ["a footnote", "Footnote[^1].\n\n[^1]: The note."],
  ["bare addresses", "www.example.com, https://x.org/a?b=c and me@example.org"],
  ["links of every kind", "[bad](javascript:alert(1)) [ok](https://a.b) ![img](http://i/x.png) [rel](/x) [mail](mailto:a@b)"],
  ["fenced, indented and quoted blocks", "```js\nconst a = 1;\n```\n\n    indented\n\n> quote\n> more"],
  ["breaks, entities and escapes", "line one  \nline two\nthree &amp; &copy; \\* escaped"],
  ["nothing", ""],
])("%s come out as the library's own Markdown component draws them", (_what, text) => {
  const library = renderToStaticMarkup(
    <Markdown remarkPlugins={[remarkGfm]} components={components} skipHtml={false}>
      {text}
    </Markdown>,
  );
  expect(renderToStaticMarkup(markdownElements(text, components))).toBe(library);
});

// Replies as they stream: every block kind, with the places where a split could go wrong
// (blank lines inside a fence, an indented block, a raw HTML block; a list made loose by a
// later item; a table under a paragraph line; a heading straight after a paragraph).
const growing: [string, string][] = [
  ["paragraphs, a heading after a paragraph, a setext heading", "One *two*\nthree.\n\nFour.\n# Head\nPara\n===\n\nAfter\n---\n\n***\nEnd."],
  ["a fence with blank lines, then one of tildes with a shorter fence inside", "Code:\n\n```ts\nconst a = 1;\n\n\nconst b = 2;\n```\n\n~~~~\n```\n\nstill code\n~~~~\nafter\n\n  ```\n  indented fence\n    deeper\n  ```\nend"],
  ["an unclosed fence", "Text\n\n```py\nx = 1\n\ny = 2"],
  ["a list made loose by its last item, then a paragraph", "- one\n- two\n\n- three\n  more of three\n\n  and a second paragraph\n\nAfter the list."],
  ["lists of two kinds and a nested fence", "1. first\n2. second\n\n* star\n* star\n\n- item\n\n  ```\n  in item\n\n  still\n  ```\n- [x] done\n\nEnd"],
  ["a table under a paragraph line, then a paragraph", "Lead in\n| a | b |\n|---|:-:|\n| 1 | 2 |\nrow without pipes\n\n| c |\n|---|\n| 3 |\n\nAfter."],
  ["quotes with lazy lines, indented code with a blank line", "> quoted\nlazy\n\n> again\n\n    code one\n\n    code two\n\ntext"],
  ["raw HTML blocks that span blank lines", "<pre>\nkept\n\nstill pre\n</pre>\n\n<!-- a\n\ncomment -->\n\n<div>\nblock\n\nafter"],
  ["a link defined after it is used", "See [the site][s] and [s].\n\nMore text.\n\n[s]: https://example.org/s"],
  ["a footnote defined later", "A claim[^n].\n\n- a list\n\n[^n]: Its source."],
  ["a diagram and bare addresses", "Flow:\n\n```mermaid\nflowchart LR\n\n  A --> B\n```\n\nwww.example.com and https://x.org"],
];

// Here code is drawn as it is, so that a fence's content counts too.
const { pre: _pre, ...shown } = components;
const whole = (text: string) => renderToStaticMarkup(markdownElements(text, shown));

describe("a growing reply drawn as finished blocks and an open tail", () => {
  test.each(growing)("%s: every length drawn piece by piece equals the text drawn whole", (_what, text) => {
    let state: GrowingMarkdown | null = null;
    for (let length = 1; length <= text.length; length += 1) {
      const part = text.slice(0, length);
      state = growingMarkdown(state, part, shown);
      expect(renderToStaticMarkup(state.element), JSON.stringify(part)).toBe(whole(part));
    }
  });

  test.each(growing)("%s: every jump from a shorter text to the whole equals the text drawn whole", (_what, text) => {
    for (let length = 1; length < text.length; length += 1) {
      const state = growingMarkdown(growingMarkdown(null, text.slice(0, length), shown), text, shown);
      expect(renderToStaticMarkup(state.element), `from ${JSON.stringify(text.slice(0, length))}`).toBe(whole(text));
    }
  });

  test("a text that is not the kept one grown keeps nothing of it", () => {
    const kept = growingMarkdown(growingMarkdown(null, "Alpha\n\nBeta", shown), "Alpha\n\nBeta\n\nGamma", shown);
    expect(renderToStaticMarkup(growingMarkdown(kept, "Other\n\nDelta", shown).element)).toBe(whole("Other\n\nDelta"));
  });
});
