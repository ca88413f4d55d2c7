import Markdown from "react-markdown";
import { renderToStaticMarkup } from "react-dom/server";
import remarkGfm from "remark-gfm";
import { expect, test } from "vitest";
import { markdownElements, type Components } from "./markdownTree";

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
