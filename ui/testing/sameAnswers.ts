import { avatarImageSource } from "../client/kit/avatar";
import { safeWebUrl } from "../client/kit/safeLink";
import { hostOf } from "../client/toolServers/records";
import addressCases from "../desktop/boot/addressCases.json";
import { serverOrigin } from "../desktop/boot/serverOrigin";
import { linkAddress } from "../desktop/canvas/canvasItems";
import { canvasPageUrl } from "../desktop/canvas/canvasPage";
import tables from "./sameAnswers.json";

// The rules that decide what an outside address may do, run over their tables in whatever
// engine loads this module. Each engine's runner (Vitest in Node, a page in Chromium, the
// real window) expects no disagreement, so the three cannot drift apart unnoticed.

export interface Disagreement {
  rule: string;
  input: unknown;
  expected: unknown;
  actual: unknown;
}

type Rule = (input: never) => unknown;

const RULES: Record<string, { rule: Rule; cases: [unknown, unknown][] }> = {
  serverOrigin: { rule: serverOrigin, cases: addressCases.cases.map(({ typed, origin }) => [typed, origin]) },
  safeWebUrl: { rule: safeWebUrl, cases: tables.safeWebUrl as [unknown, unknown][] },
  avatarImageSource: { rule: avatarImageSource, cases: tables.avatarImageSource as [unknown, unknown][] },
  linkAddress: {
    rule: (input: string) => linkAddress(input)?.href ?? null,
    cases: tables.linkAddress as [unknown, unknown][],
  },
  canvasPageUrl: { rule: canvasPageUrl, cases: tables.canvasPageUrl as [unknown, unknown][] },
  toolServerHost: { rule: hostOf, cases: tables.toolServerHost as [unknown, unknown][] },
};

/** Every case whose answer here is not the table's, with what this engine answered. */
export function disagreements(): Disagreement[] {
  const found: Disagreement[] = [];
  for (const [name, { rule, cases }] of Object.entries(RULES)) {
    for (const [input, expected] of cases) {
      let actual: unknown;
      try {
        actual = rule(input as never);
      } catch (error) {
        actual = `threw ${String(error)}`;
      }
      if (actual !== expected) found.push({ rule: name, input, expected, actual });
    }
  }
  return found;
}

/** How many cases the tables hold, so a runner can tell that they ran at all. */
export function caseCount(): number {
  return Object.values(RULES).reduce((sum, { cases }) => sum + cases.length, 0);
}
