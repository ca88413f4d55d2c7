// The one rule for addresses that came from a model, a tool or an agent: only
// web addresses may be followed or loaded. Every renderer that turns outside
// text into a link or an image asks here, so the rule cannot drift between
// screens.

import { internationalLabelsOk } from "./hostName";

const WEB_SCHEME = /^https?:$/i;
// A host name's labels as a URL parser gives them; a trailing dot leaves an empty last one.
const HOST_LABEL = /^[a-z0-9_-]+$/;

/**
 * True when the parsed host is a bracketed IPv6 address or a name of ordinary labels
 * whose "xn--" ones decode. Engines differ here (one keeps "xn--zz" or percent-encodes a
 * space where another refuses the address), so the rule decides for itself.
 */
function hostOk(hostname: string): boolean {
  if (hostname.startsWith("[")) return true;
  const labels = hostname.split(".");
  if (labels.length > 1 && labels[labels.length - 1] === "") labels.pop();
  return labels.every((label) => HOST_LABEL.test(label)) && internationalLabelsOk(labels);
}

/**
 * The address as a web address when it is one, else null. "//host/x" is a
 * web address on the page's own scheme (a browser reads it so), never a local
 * path; it is given back with "https:" so that it cannot fall to another scheme.
 */
export function safeWebUrl(raw: unknown): string | null {
  if (typeof raw !== "string") return null;
  // Browsers drop leading and trailing spaces and control characters and every
  // tab or line break inside an address; do the same before judging it.
  // eslint-disable-next-line no-control-regex
  const text = raw.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, "").replace(/[\t\n\r]/g, "");
  if (text === "") return null;
  const absolute = text.startsWith("//") ? `https:${text}` : text;
  let parsed: URL;
  try {
    parsed = new URL(absolute);
  } catch {
    return null;
  }
  if (!WEB_SCHEME.test(parsed.protocol) || parsed.host === "" || !hostOk(parsed.hostname)) return null;
  return parsed.href;
}

/** True when the address may be followed as a link. */
export function isSafeWebUrl(raw: unknown): boolean {
  return safeWebUrl(raw) !== null;
}

/** What the attributes of a followed outside link are: a new window that cannot reach back. */
export const OUTSIDE_LINK = { target: "_blank", rel: "noopener noreferrer" } as const;
