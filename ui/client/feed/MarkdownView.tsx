import type { Element, ElementContent } from "hast";
import { memo, useRef, type ReactNode } from "react";
import { Checkbox } from "../kit";
import { OUTSIDE_LINK, safeWebUrl } from "../kit/safeLink";
import { CodeBlock } from "./CodeBlock";
import { growingMarkdown, markdownElements, type Components, type GrowingMarkdown } from "./markdownTree";
import { MermaidDiagram } from "./MermaidDiagram";

function textOf(nodes: readonly ElementContent[]): string {
  return nodes.map((node) => (node.type === "text" ? node.value : node.type === "element" ? textOf(node.children) : "")).join("");
}

/** A fenced block: its language above the code, coloured on demand; "mermaid" becomes a diagram. */
function FencedBlock({ node }: { node?: Element }) {
  const code = node?.children.find((child): child is Element => child.type === "element" && child.tagName === "code");
  const classes = code?.properties.className;
  const language =
    (Array.isArray(classes) ? classes : [])
      .map(String)
      .find((name) => name.startsWith("language-"))
      ?.slice("language-".length) ?? "";
  const text = textOf(code?.children ?? []).replace(/\n$/, "");
  if (language === "mermaid") return <MermaidDiagram source={text} />;
  return <CodeBlock code={text} language={language} labelled />;
}

/** Model text may name any address: only a web address becomes a link, opened in a new window. */
function SafeAnchor({ href, children }: { href?: string; children?: ReactNode }) {
  const safe = safeWebUrl(href);
  if (!safe) return <span className="markdown-content__link is-inert">{children}</span>;
  return (
    <a href={safe} {...OUTSIDE_LINK}>
      {children}
    </a>
  );
}

/** An image the model names loads only from a web address; any other shows its alt text. */
function SafeImage({ src, alt }: { src?: string; alt?: string }) {
  const safe = safeWebUrl(src);
  if (!safe) return <span className="markdown-content__image is-inert">{alt ?? ""}</span>;
  return <img className="markdown-content__image" src={safe} alt={alt ?? ""} loading="lazy" referrerPolicy="no-referrer" />;
}

const components: Partial<Components> = {
  a: ({ href, children }) => <SafeAnchor href={href}>{children}</SafeAnchor>,
  img: ({ src, alt }) => <SafeImage src={typeof src === "string" ? src : undefined} alt={alt} />,
  pre: ({ node }) => <FencedBlock node={node} />,
  code: ({ children }) => <code className="markdown-content__inline-code">{children}</code>,
  // A task list's boxes show what the text says; nobody ticks them here.
  input: ({ type, checked }) => (type === "checkbox" ? <Checkbox checked={checked === true} disabled readOnly /> : null),
};

/**
 * Markdown with GitHub's extensions. Raw HTML in the text is never rendered
 * (it shows as text), and the library's own address check stays on for links
 * and images.
 */
export const MarkdownView = memo(function MarkdownView({ content, growing = false }: { content: string; growing?: boolean }) {
  // A text that is still arriving keeps its finished blocks from one drawing to the next.
  const kept = useRef<GrowingMarkdown | null>(null);
  let elements;
  if (growing) {
    kept.current = growingMarkdown(kept.current, content, components);
    elements = kept.current.element;
  } else {
    kept.current = null;
    elements = markdownElements(content, components);
  }
  return <div className="markdown-content">{elements}</div>;
});
