import labelData from "./hostLabels.json";

// Host names in their ASCII form, judged by written-out rules rather than by the engine's
// URL parser: Node, Chromium and WebKit each accept different "xn--" labels (punycode that
// does not decode, labels that mix directions), so a rule that must give the same answer
// in the window, in the tests and on the native side decodes and checks them itself.
// What a label may hold comes from hostLabels.json, the IDNA data the native side applies.

// --- punycode (the encoding of "xn--" labels) ---------------------------------------------

const BASE = 36;
const T_MIN = 1;
const T_MAX = 26;
const SKEW = 38;
const DAMP = 700;
const INITIAL_BIAS = 72;
const INITIAL_N = 0x80;
const MAX_CODE_POINT = 0x10ffff;

function adapt(delta: number, points: number, first: boolean): number {
  let d = first ? Math.floor(delta / DAMP) : delta >> 1;
  d += Math.floor(d / points);
  let k = 0;
  while (d > ((BASE - T_MIN) * T_MAX) >> 1) {
    d = Math.floor(d / (BASE - T_MIN));
    k += BASE;
  }
  return k + Math.floor(((BASE - T_MIN + 1) * d) / (d + SKEW));
}

function digitValue(c: string): number {
  const code = c.charCodeAt(0);
  if (code >= 0x61 && code <= 0x7a) return code - 0x61; // a-z: 0-25
  if (code >= 0x30 && code <= 0x39) return code - 0x30 + 26; // 0-9: 26-35
  return -1;
}

/** The code points a punycode text stands for, or null when it is not well-formed. */
function punycodeDecode(text: string): number[] | null {
  const delimiter = text.lastIndexOf("-");
  const output: number[] = [];
  for (let i = 0; i < Math.max(delimiter, 0); i += 1) output.push(text.charCodeAt(i));
  let n = INITIAL_N;
  let bias = INITIAL_BIAS;
  let i = 0;
  for (let at = delimiter > 0 ? delimiter + 1 : 0; at < text.length; ) {
    const oldI = i;
    let w = 1;
    for (let k = BASE; ; k += BASE) {
      if (at >= text.length) return null;
      const digit = digitValue(text[at++]!);
      if (digit < 0) return null;
      i += digit * w;
      if (i > MAX_CODE_POINT * (output.length + 1) + MAX_CODE_POINT) return null;
      const t = k <= bias ? T_MIN : k >= bias + T_MAX ? T_MAX : k - bias;
      if (digit < t) break;
      w *= BASE - t;
      if (w > MAX_CODE_POINT * BASE) return null;
    }
    const points = output.length + 1;
    bias = adapt(i - oldI, points, oldI === 0);
    n += Math.floor(i / points);
    i %= points;
    if (n > MAX_CODE_POINT || (n >= 0xd800 && n <= 0xdfff)) return null;
    output.splice(i, 0, n);
    i += 1;
  }
  return output;
}

// --- what an international label may hold ------------------------------------------------

// One kind per code point, from hostLabels.json (see its "about"): the same IDNA data the
// native check applies, written out, so no engine's own Unicode tables decide.
const KIND_STARTS: number[] = [];
const KINDS: string[] = [];
{
  let at = 0;
  for (const run of labelData.runs.split(",")) {
    const length = /\d+$/.exec(run)!;
    KIND_STARTS.push(at);
    KINDS.push(run.slice(0, length.index));
    at += Number(length[0]);
  }
}

function kindOf(point: number): string {
  let low = 0;
  let high = KIND_STARTS.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (KIND_STARTS[middle]! <= point) low = middle;
    else high = middle - 1;
  }
  return KINDS[low]!;
}

/** The direction class: L, R, A (Arabic digit), E (European digit), N (non-spacing mark), O, X. */
function direction(kind: string): string {
  return kind[0]!;
}

const ZERO_WIDTH_NON_JOINER = 0x200c;
const ZERO_WIDTH_JOINER = 0x200d;

/** Joining type of a kind: d, l, r, t, or "" for none. */
function joining(kind: string): string {
  return /[dlrt]$/.exec(kind)?.[0] ?? "";
}

// A zero-width joiner may follow only a virama; a non-joiner also stands between two
// letters that join across it (skipping transparent ones).
function joinersOk(points: number[], kinds: string[]): boolean {
  for (let at = 0; at < points.length; at += 1) {
    const point = points[at]!;
    if (point !== ZERO_WIDTH_JOINER && point !== ZERO_WIDTH_NON_JOINER) continue;
    if (at > 0 && kinds[at - 1]!.includes("v")) continue;
    if (point === ZERO_WIDTH_JOINER) return false;
    let before = at - 1;
    while (before >= 0 && joining(kinds[before]!) === "t") before -= 1;
    let after = at + 1;
    while (after < points.length && joining(kinds[after]!) === "t") after += 1;
    const left = before >= 0 ? joining(kinds[before]!) : "";
    const right = after < points.length ? joining(kinds[after]!) : "";
    if (!(left === "l" || left === "d") || !(right === "r" || right === "d")) return false;
  }
  return true;
}

/**
 * The decoded label's kinds when it is one a host name may hold in its ASCII form: every
 * code point allowed, composed (NFC, which is stable for every allowed code point), not
 * beginning with a combining mark, joiners only where they join. Else null.
 */
function decodedLabelKinds(points: number[]): string[] | null {
  if (!points.some((point) => point >= 0x80)) return null;
  const kinds = points.map(kindOf);
  if (kinds.some((kind) => kind === ".")) return null;
  const text = String.fromCodePoint(...points);
  if (text.normalize("NFC") !== text) return null;
  if (kinds[0]!.includes("m")) return null;
  return joinersOk(points, kinds) ? kinds : null;
}

/** The rule for every label of a host with right-to-left text: each reads in one direction. */
function directionsOk(classes: string[]): boolean {
  const first = classes[0];
  // What the label ends with, past its trailing marks.
  const last = classes.filter((kind) => kind !== "N").pop();
  if (first === "R") {
    if (!classes.every((kind) => "RAENO".includes(kind))) return false;
    if (last !== "R" && last !== "E" && last !== "A") return false;
    return !(classes.includes("E") && classes.includes("A"));
  }
  if (first !== "L") return false;
  if (!classes.every((kind) => "LENO".includes(kind))) return false;
  return last === "L" || last === "E";
}

/** The direction classes of a label as written (its "xn--" form decoded); null when refused. */
function labelClasses(label: string): string[] | null {
  if (!label.startsWith("xn--")) return [...label].map((c) => direction(kindOf(c.codePointAt(0)!)));
  const points = punycodeDecode(label.slice(4));
  const kinds = points && decodedLabelKinds(points);
  return kinds ? kinds.map(direction) : null;
}

/**
 * True when every "xn--" label among the host's labels (lower-case ASCII, as a URL parser
 * gives them) is the ASCII form of an international label a host name may hold, and a
 * host with right-to-left text reads in one direction label by label. Labels without
 * "xn--" are taken as they are; the caller decides which ASCII labels it admits.
 */
export function internationalLabelsOk(labels: readonly string[]): boolean {
  const classes: string[][] = [];
  for (const label of labels) {
    const written = labelClasses(label);
    if (written === null) return false;
    classes.push(written);
  }
  // A host with right-to-left text or Arabic digits anywhere must read in one direction
  // label by label.
  const rightToLeft = classes.some((label) => label.some((kind) => kind === "R" || kind === "A"));
  return !rightToLeft || classes.every(directionsOk);
}
