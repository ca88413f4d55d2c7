// Markdown to React elements through one processor made once. A processor made for every
// drawing (as the Markdown component of the library does) sets up its parser and GitHub's
// extensions again each time, which a streaming reply pays for on every frame.
import type { Nodes, Parents } from "hast";
import type { Root, RootContent } from "mdast";
import { toJsxRuntime, type Components } from "hast-util-to-jsx-runtime";
import { urlAttributes } from "html-url-attributes";
import type { ReactElement } from "react";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import { defaultUrlTransform } from "react-markdown";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import remarkRehype from "remark-rehype";
import { unified } from "unified";
import { visit } from "unist-util-visit";
import { VFile } from "vfile";

export type { Components };

const processor = unified().use(remarkParse).use(remarkGfm).use(remarkRehype, { allowDangerousHtml: true }).freeze();

/**
 * Raw HTML in the text stays text, and every address an element carries goes through the
 * library's own check (which empties any but a web, mail or chat address).
 */
function inert(node: Nodes, index: number | undefined, parent: Parents | undefined): number | undefined {
  if (node.type === "raw" && parent && index !== undefined) {
    parent.children[index] = { type: "text", value: node.value };
    return index;
  }
  if (node.type === "element") {
    for (const [name, tags] of Object.entries(urlAttributes)) {
      if (Object.hasOwn(node.properties, name) && (tags === null || tags.includes(node.tagName))) {
        node.properties[name] = defaultUrlTransform(String(node.properties[name] || ""));
      }
    }
  }
  return undefined;
}

function draw(tree: Root, file: VFile, components: Partial<Components>): ReactElement {
  const hast = processor.runSync(tree, file);
  visit(hast, inert);
  return toJsxRuntime(hast, { Fragment, components, ignoreInvalidStyle: true, jsx, jsxs, passKeys: true, passNode: true });
}

/** The elements of `text` read as Markdown with GitHub's extensions, drawn with `components`. */
export function markdownElements(text: string, components: Partial<Components>): ReactElement {
  const file = new VFile(text);
  return draw(processor.parse(file), file, components);
}

/**
 * A text that is still growing, drawn as its finished blocks and one open tail. The
 * parser closes a block for good once the next one begins, so every top-level block but
 * the last is final: it is drawn once, kept, and never parsed again, and each new piece of
 * text costs only a parse of the tail.
 */
export interface GrowingMarkdown {
  readonly text: string;
  /** Where the open tail begins; everything before it is `blocks`. */
  readonly tailStart: number;
  readonly blocks: readonly ReactElement[];
  readonly element: ReactElement;
}

/**
 * A link reference or footnote definition changes blocks before it, so a text that may
 * hold one is drawn whole. A definition begins a line (after quote and list markers) with
 * "[" and has "]:" after its label.
 */
const definitionStart = /^[ \t]*(?:(?:>|[-+*]|\d{1,9}[.)])[ \t]*)*\[/m;
const mayDefine = (text: string) => text.includes("]:") && definitionStart.test(text);

/** The parser's top-level blocks place a line feed between their elements. */
function joined(parts: readonly ReactElement[]): ReactElement {
  const children: (ReactElement | string)[] = [];
  parts.forEach((part, index) => {
    if (index > 0) children.push("\n");
    children.push(part);
  });
  return jsxs(Fragment, { children });
}

/**
 * `text` drawn exactly as `markdownElements` draws it, reusing what `previous` (the same
 * text when it was shorter) already finished.
 */
export function growingMarkdown(previous: GrowingMarkdown | null, text: string, components: Partial<Components>): GrowingMarkdown {
  if (previous?.text === text) return previous;
  if (mayDefine(text)) return { text, tailStart: 0, blocks: [], element: markdownElements(text, components) };
  const kept = previous && previous.tailStart > 0 && text.startsWith(previous.text.slice(0, previous.tailStart));
  let tailStart = kept ? previous.tailStart : 0;
  const blocks = kept ? [...previous.blocks] : [];
  const tail = text.slice(tailStart);
  const file = new VFile(tail);
  const children = processor.parse(file).children;
  const block = (node: RootContent) => draw({ type: "root", children: [node] }, file, components);
  let open = 0;
  for (let index = 0; index + 1 < children.length; index += 1) {
    blocks.push(jsx(Fragment, { children: block(children[index]!) }, `b${blocks.length}`));
    const next = children[index + 1]!.position?.start.offset ?? 0;
    open = tail.lastIndexOf("\n", next - 1) + 1;
  }
  tailStart += open;
  const last = children[children.length - 1];
  const parts = last ? [...blocks, jsx(Fragment, { children: block(last) }, "tail")] : blocks;
  return { text, tailStart, blocks, element: joined(parts) };
}
