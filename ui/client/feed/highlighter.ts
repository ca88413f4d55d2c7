// The code colouring, in its own chunk: highlight.js's common languages through
// lowlight, turned into React elements (never into HTML text).
import { toJsxRuntime } from "hast-util-to-jsx-runtime";
import { common, createLowlight } from "lowlight";
import type { ReactNode } from "react";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";

const lowlight = createLowlight(common);

/** The coloured code, or null when the language is not one the highlighter knows. */
export function highlight(code: string, language: string): ReactNode | null {
  if (!language || !lowlight.registered(language)) return null;
  return toJsxRuntime(lowlight.highlight(language, code), { Fragment, jsx, jsxs });
}
