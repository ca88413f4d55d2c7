import { render, screen, waitFor } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { MarkdownView } from "./MarkdownView";

describe("Markdown from a model stays inert", () => {
  test.each([
    ["an image with an error handler", "Look: <img src=x onerror=\"window.hit=1\"> here"],
    ["a script", "<script>window.hit = 1</script>\n\ntext"],
    ["an inline handler in a block", "<div onmouseover=\"window.hit=1\">hover</div>"],
  ])("%s renders no element of its own", (_what, content) => {
    const { container } = render(<MarkdownView content={content} />);
    expect(container.querySelector("img, script, div[onmouseover]")).toBeNull();
    const handlers = [...container.querySelectorAll("*")].flatMap((element) => element.getAttributeNames().filter((name) => name.startsWith("on")));
    expect(handlers).toEqual([]);
  });

  test.each([
    ["[x](javascript:alert(1))"],
    ["[x](JAVASCRIPT:alert(1))"],
    ["[x](data:text/html;base64,PHNjcmlwdD4=)"],
    ["[x](vbscript:msgbox)"],
    ["[x](/local/path)"],
    ["[x](file:///etc/passwd)"],
  ])("the link %s is not followed", (content) => {
    const { container } = render(<MarkdownView content={content} />);
    expect(container.querySelector("a")).toBeNull();
    expect(container.textContent).toBe("x");
  });

  test.each([
    ["![chart](javascript:alert(1))", null],
    ["![chart](data:image/svg+xml;base64,PHN2Zz4=)", null],
    ["![chart](/local/image.png)", null],
    ["![chart](file:///etc/passwd)", null],
    ["![chart](//cdn.example.org/c.png)", "https://cdn.example.org/c.png"],
    ["![chart](https://example.org/c.png)", "https://example.org/c.png"],
  ])("the image %s loads only from a web address", (content, src) => {
    const { container } = render(<MarkdownView content={content} />);
    expect(container.querySelector("img")?.getAttribute("src") ?? null).toBe(src);
    if (src === null) expect(container.textContent).toBe("chart");
  });

  test("a web link opens in a new window without opener or referrer, and //host is a web address", () => {
    render(<MarkdownView content={"[site](https://example.org/a) and [cdn](//cdn.example.org/x)"} />);
    expect(screen.getByText("site").closest("a")?.outerHTML).toBe(
      '<a href="https://example.org/a" target="_blank" rel="noopener noreferrer">site</a>',
    );
    expect(screen.getByText("cdn").closest("a")?.getAttribute("href")).toBe("https://cdn.example.org/x");
  });
});

test("GitHub's extensions, inline code and fenced code with its language", async () => {
  const { container } = render(
    <MarkdownView
      content={["| a | b |", "|---|---|", "| 1 | 2 |", "", "- [x] done", "", "~~old~~ `inline`", "", "```ts", "const x: number = 1;", "```"].join("\n")}
    />,
  );
  expect(container.querySelectorAll("table td")).toHaveLength(2);
  expect(container.querySelector('input[type="checkbox"]')).not.toBeNull();
  expect(container.querySelector("del")?.textContent).toBe("old");
  expect(container.querySelector("code.markdown-content__inline-code")?.textContent).toBe("inline");
  expect(container.querySelector(".block-code__language")?.textContent).toBe("ts");
  // The colouring arrives with its chunk, which a busy machine may take a while to load.
  await waitFor(() => expect(container.querySelector("pre code.hljs .hljs-keyword")?.textContent).toBe("const"), { timeout: 15000 });
  expect(container.querySelector("pre code")?.textContent).toBe("const x: number = 1;");
});

test("a fence without a language stays plain", async () => {
  const { container } = render(<MarkdownView content={"```\nconst x = 1;\n```"} />);
  await new Promise((resolve) => setTimeout(resolve, 50));
  expect(container.querySelector("pre code")?.className).toBe("");
  expect(container.querySelector(".block-code__language")).toBeNull();
});
