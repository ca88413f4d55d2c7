import { ApiError } from "../api/errors";
import { translateEn } from "../i18n/translate";
import type { TranslateFunction, TranslateValues } from "../i18n/types";

/** One message the server may have sent: a catalog key and the values it was filled with. */
export interface MessageCandidate {
  key: string;
  values?: TranslateValues;
}

const STATUS_PREFIX = /^\d{3}: /;

/**
 * The server's own sentence of a refusal: the client's error text without the
 * leading status ("422: "). Anything that is not a refusal of the server gives "".
 */
export function serverSentence(failure: unknown): string {
  if (!(failure instanceof ApiError)) return "";
  return failure.message.replace(STATUS_PREFIX, "");
}

/** The server's own words of a refusal (its detail), else the screen's fallback. */
export function refusalDetail(failure: unknown, fallback: string): string {
  return failure instanceof ApiError && failure.detail ? failure.detail : fallback;
}

/**
 * The candidate whose English text, filled with the same values, is exactly the
 * server's sentence. Matching is by whole text: one character off and nothing
 * matches, so a sentence the client does not know never shows a wrong translation.
 */
export function matchServerMessage(sentence: string, candidates: readonly MessageCandidate[]): MessageCandidate | null {
  if (sentence === "") return null;
  return candidates.find((candidate) => translateEn(candidate.key, candidate.values) === sentence) ?? null;
}

/** The server's sentence in the person's language, or the fallback key's text when it is not one of the candidates. */
export function localServerMessage(
  sentence: string,
  candidates: readonly MessageCandidate[],
  translate: TranslateFunction,
  fallback: MessageCandidate,
): string {
  const found = matchServerMessage(sentence, candidates) ?? fallback;
  return translate(found.key, found.values);
}
