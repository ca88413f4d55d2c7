// The texts a tool call shows: the short fragment of its input, its input and
// result read as JSON where they are JSON, and code cut to a readable length.
import { isPlainObject } from "../kit/isPlainObject";
import { truncate } from "../kit/format";

const FRAGMENT_FIELDS = ["command", "cmd", "file_path", "path", "filename", "file", "query", "url", "pattern", "prompt", "message", "content", "text"];

/** The one line shown beside a collapsed tool call's name. */
export function inputFragment(input: unknown): string {
  const value = parseMaybeJson(input);
  let text: string | undefined;
  if (typeof value === "string") text = value;
  else if (isPlainObject(value)) {
    const named = FRAGMENT_FIELDS.map((field) => value[field]).find((field) => typeof field === "string" && field.trim() !== "");
    text = (named as string | undefined) ?? (Object.values(value).find((field) => typeof field === "string" && field.trim() !== "") as string | undefined);
  }
  if (text === undefined) text = value === undefined ? "" : JSON.stringify(value) ?? "";
  return truncate(text.replace(/\s+/g, " ").trim(), 120);
}

/** Text that looks like JSON is read as JSON; anything else stays as it is. */
export function parseMaybeJson(value: unknown): unknown {
  if (typeof value !== "string") return value;
  const text = value.trim();
  if (!/^[[{"]/.test(text) && !/^(true|false|null|-?\d)/.test(text)) return value;
  try {
    return JSON.parse(text);
  } catch {
    return value;
  }
}

export const CODE_LINES_SHOWN = 28;

/** Code longer than the shown lines is cut; `hidden` counts the lines left out. */
export function clipLines(text: string, shown = CODE_LINES_SHOWN): { text: string; hidden: number } {
  const lines = text.split("\n");
  if (lines.length <= shown) return { text, hidden: 0 };
  return { text: lines.slice(0, shown).join("\n"), hidden: lines.length - shown };
}

/** A Markdown fence that the code cannot close: one backtick longer than its longest run, at least three. */
export function fenceFor(code: string): string {
  const longest = Math.max(0, ...Array.from(code.matchAll(/`+/g), (match) => match[0].length));
  return "`".repeat(Math.max(3, longest + 1));
}

/** The code as a fenced Markdown block of the given language. */
export function fencedCode(code: string, language: string): string {
  const fence = fenceFor(code);
  return `${fence}${language}\n${code}\n${fence}`;
}

const LANGUAGE_BY_EXTENSION: Readonly<Record<string, string>> = {
  ts: "typescript", tsx: "typescript", js: "javascript", jsx: "javascript", mjs: "javascript",
  py: "python", rb: "ruby", go: "go", rs: "rust", java: "java", c: "c", h: "c",
  cpp: "cpp", cc: "cpp", hpp: "cpp", cs: "csharp", php: "php", sh: "bash", bash: "bash", zsh: "bash",
  json: "json", yaml: "yaml", yml: "yaml", toml: "ini", ini: "ini", md: "markdown", html: "xml", xml: "xml",
  css: "css", scss: "scss", sql: "sql", kt: "kotlin", swift: "swift",
};

/** The highlighter's language for a file, or "" when none fits. */
export function languageOfPath(path: unknown): string {
  if (typeof path !== "string") return "";
  const name = path.split(/[\\/]/).pop() ?? "";
  if (name.toLowerCase() === "dockerfile") return "dockerfile";
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return "";
  return LANGUAGE_BY_EXTENSION[name.slice(dot + 1).toLowerCase()] ?? "";
}
