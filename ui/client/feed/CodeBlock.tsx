import { memo, useState } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { useLazyModule } from "../kit/lazyModule";
import { loadHighlighter } from "./loaders";
import { clipLines } from "./toolText";
import { Button } from "../kit";

interface CodeBlockProps {
  code: string;
  /** The highlighter's language name; empty for plain text. */
  language: string;
  /** Show the language above the code (fenced Markdown blocks). */
  labelled?: boolean;
  /** Cut long code and output to its first lines with a button for the rest. */
  clip?: boolean;
  tone?: "error";
}

/** A block of code, coloured once the highlighter has loaded; plain until then. */
export const CodeBlock = memo(function CodeBlock({ code, language, labelled = false, clip = false, tone }: CodeBlockProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const highlighter = useLazyModule(loadHighlighter, language !== "");
  const clipped = clip && !open ? clipLines(code) : { text: code, hidden: 0 };
  const coloured = highlighter.status === "ready" ? highlighter.module.highlight(clipped.text, language) : null;
  const long = clip && clipLines(code).hidden > 0;
  return (
    <div className={`block-code${tone === "error" ? " block-code--error" : ""}`} data-language={language || undefined}>
      {labelled && language ? <div className="block-code__language">{language}</div> : null}
      <pre>
        <code className={coloured ? `hljs language-${language}` : undefined}>{coloured ?? clipped.text}</code>
      </pre>
      {long ? (
        <Button className="block-code__more" onClick={() => setOpen(!open)}>
          {open ? t("tools.showLess") : t("tools.showMore", { count: clipLines(code).hidden })}
        </Button>
      ) : null}
    </div>
  );
});
