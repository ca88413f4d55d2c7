export type PathParameter = string | number;

const DOT_SEGMENT = /^\.{1,2}$/;
const DECODE_ROUNDS = 8;

/**
 * Ids and tool names come from outside. Encoded, a "." or ".." would still
 * resolve to another endpoint (as would one that decodes to it, once or more
 * often), and an empty one would drop a level; such a value is refused.
 */
export function segment(value: PathParameter): string {
  if (typeof value !== "string" && typeof value !== "number") {
    throw new TypeError("A path parameter must be text or a number.");
  }
  const text = String(value);
  let decoded = text;
  for (let round = 0; ; round += 1) {
    if (decoded === "" || DOT_SEGMENT.test(decoded)) {
      throw new TypeError("Refused a path parameter that would address another endpoint.");
    }
    let next: string;
    try {
      next = decodeURIComponent(decoded);
    } catch {
      break;
    }
    if (next === decoded) break;
    if (round === DECODE_ROUNDS) {
      throw new TypeError("Refused a path parameter that would address another endpoint.");
    }
    decoded = next;
  }
  return encodeURIComponent(text);
}

/** Builds a path with every interpolated parameter checked and percent-encoded: p`/agents/${id}`. */
export function p(strings: TemplateStringsArray, ...parameters: PathParameter[]): string {
  let path = strings[0]!;
  parameters.forEach((parameter, index) => {
    path += segment(parameter) + strings[index + 1]!;
  });
  return path;
}

export type QueryValue = string | number | boolean | null | undefined;

/** Appends the query members that have a value. */
export function withQuery(path: string, query: Readonly<Record<string, QueryValue>>): string {
  const search = new URLSearchParams();
  for (const [name, value] of Object.entries(query)) {
    if (value !== undefined && value !== null) search.append(name, String(value));
  }
  const text = search.toString();
  return text === "" ? path : `${path}${path.includes("?") ? "&" : "?"}${text}`;
}
