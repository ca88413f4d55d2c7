import type { MessageCandidate } from "../kit/serverMessage";
import { matchServerMessage } from "../kit/serverMessage";
import { hostOf } from "./records";

/**
 * Whether an address is worth probing: http(s), "://", something after it and no
 * whitespace. Only a convenience for the form; the server decides what it reaches.
 */
export function looksLikeAddress(address: string): boolean {
  return /^https?:\/\/\S+$/i.test(address.trim());
}

/** The origin of an address ("http://tracker.local:8080"), or the trimmed text when it has none. */
function originOf(address: string): string {
  try {
    return new URL(address.trim()).origin;
  } catch {
    return address.trim();
  }
}

const ADDRESS_REFUSALS = ["connect.setup.private", "connect.setup.forbidden", "connect.setup.plain", "connect.setup.userinfo"];
const REDIRECT_ENDING = " answered with a redirect; Ovra doesn't follow redirects for that request.";

/** A refused probe in the person's terms: the message to show, by key and values. */
export function probeRefusal(sentence: string, address: string): MessageCandidate {
  const found = matchServerMessage(
    sentence,
    ADDRESS_REFUSALS.map((key) => ({ key })),
  );
  if (found) return found;
  if (sentence.endsWith(REDIRECT_ENDING)) return { key: "connect.setup.redirect" };
  if (/^http:\/\//i.test(address.trim())) {
    const https = matchServerMessage(sentence, [{ key: "connect.setup.https", values: { address: originOf(address) } }]);
    if (https) return https;
  }
  return { key: "connect.setup.blocked" };
}

const UNREACHABLE_REASONS = [
  ["address not found", "connect.setup.dns"],
  ["connection refused", "connect.setup.rejected"],
  ["no route to it", "connect.setup.route"],
  ["couldn't connect", "connect.setup.unavailableHost"],
] as const;

/**
 * A failed connect: a definite refusal (stays on the form) or, for anything the
 * client does not recognise, an outcome it cannot know (the server may have saved it).
 */
export function connectFailure(sentence: string, address: string): { message: MessageCandidate; definite: boolean } {
  const host = hostOf(address.trim());
  const candidates: MessageCandidate[] = [
    ...ADDRESS_REFUSALS.map((key) => ({ key })),
    { key: "connect.setup.notMcp", values: { host } },
    { key: "connect.setup.timeout", values: { host } },
    { key: "connect.setup.refused", values: { host, code: 401 } },
    { key: "connect.setup.refused", values: { host, code: 403 } },
  ];
  // The reasons come into the English sentence in English, whatever the person reads.
  for (const [english, key] of UNREACHABLE_REASONS) {
    candidates.push({ key: "connect.setup.unreachable", values: { host, reason: english, reasonKey: key } });
  }
  const found = matchServerMessage(sentence, candidates);
  if (found) return { message: found, definite: true };
  return { message: { key: "connect.setup.unknown" }, definite: false };
}

export interface ConnectState {
  running: boolean;
  probedAddress: string | null;
  probing: boolean;
  refused: boolean;
  authKind: string;
  name: string;
  address: string;
  credentials: { loaded: boolean; durable: boolean } | null;
  credential: { id: string; allowed: boolean } | null;
}

/** Connect may be pressed only when everything it sends has been checked against what was probed. */
export function canConnect(state: ConnectState): boolean {
  if (state.running || state.probing || state.probedAddress === null || state.refused) return false;
  if (state.authKind !== "none" && state.authKind !== "header") return false;
  if (state.authKind === "header") {
    if (!state.credentials?.loaded || !state.credentials.durable) return false;
    if (!state.credential || !state.credential.allowed) return false;
  }
  return state.name.trim() !== "" && state.address.trim() === state.probedAddress;
}

const SERVER_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}\+00:00$/;

/**
 * Whether a re-read's `updated_at` is later than the one before the write. The
 * server's own form (six fraction digits, "+00:00") compares as text, which keeps
 * the microseconds that parsing would drop; anything else is compared as a time.
 * An unchanged or unreadable time is not later, so the change stays unconfirmed.
 */
export function updatedLater(before: string | null, after: string | null): boolean {
  if (before === null || after === null) return false;
  if (SERVER_TIME.test(before) && SERVER_TIME.test(after)) return after > before;
  const then = Date.parse(before);
  const now = Date.parse(after);
  return Number.isFinite(then) && Number.isFinite(now) && now > then;
}

/** A matched message in the person's language, with a reason word that came in English translated too. */
export function messageText(candidate: MessageCandidate, translate: (key: string, values?: Record<string, string | number>) => string): string {
  const values = { ...candidate.values };
  if (typeof values.reasonKey === "string") values.reason = translate(values.reasonKey);
  return translate(candidate.key, values);
}
