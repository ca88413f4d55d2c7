import { Fragment, type ReactNode } from "react";

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/** A template's pieces: text between double asterisks is bold; the rest is plain. */
export function boldPieces(template: string): { text: string; bold: boolean }[] {
  return template.split("**").map((text, index) => ({ text, bold: index % 2 === 1 })).filter((piece) => piece.text !== "");
}

function filled(text: string, values: Readonly<Record<string, string>>): ReactNode[] {
  const out: ReactNode[] = [];
  let last = 0;
  for (const found of text.matchAll(PLACEHOLDER)) {
    out.push(text.slice(last, found.index));
    const name = found[1]!;
    out.push(Object.prototype.hasOwnProperty.call(values, name) ? values[name] : found[0]);
    last = found.index! + found[0].length;
  }
  out.push(text.slice(last));
  return out.filter((piece) => piece !== "");
}

/**
 * A catalog sentence with bold parts. The markers are read from the template before any
 * name goes in, so a name holding "**" stays as typed; names are text nodes, never markup.
 */
export function BoldTemplate({ template, values }: { template: string; values: Readonly<Record<string, string>> }) {
  return (
    <>
      {boldPieces(template).map((piece, index) =>
        piece.bold ? <strong key={index}>{filled(piece.text, values)}</strong> : <Fragment key={index}>{filled(piece.text, values)}</Fragment>,
      )}
    </>
  );
}
