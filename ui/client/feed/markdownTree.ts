// Markdown to React elements through one processor made once. A processor made for every
// drawing (as the Markdown component of the library does) sets up its parser and GitHub's
// extensions again each time, which a streaming reply pays for on every frame.
import type { Nodes, Parents } from "hast";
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

/** The elements of `text` read as Markdown with GitHub's extensions, drawn with `components`. */
export function markdownElements(text: string, components: Partial<Components>): ReactElement {
  const file = new VFile(text);
  const tree = processor.runSync(processor.parse(file), file);
  visit(tree, inert);
  return toJsxRuntime(tree, { Fragment, components, ignoreInvalidStyle: true, jsx, jsxs, passKeys: true, passNode: true });
}
