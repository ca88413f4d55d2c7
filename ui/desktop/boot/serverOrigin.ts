// The setup form's address rule. The native side checks the address again before it
// writes anything; the two rules are held to one table of cases (addressCases.json), so
// the form never reviews an address that the setup would then refuse.
//
// The rule is written out here in full instead of asking the engine's URL parser: the
// page runs in WebKit, the tests in Node and Chromium, and those parsers disagree on
// exactly the hosts that matter here (punycode they cannot decode, numbers they read as
// IPv4). What an address must be:
// - "https://", a host, then at most "/api" and one "/", nothing else: no port, user,
//   query, fragment, percent sign, backslash, bracketed IP or non-ASCII letter;
// - the host: at most 253 characters, at least two labels, each 1 to 63 of a-z, 0-9 and
//   "-", neither beginning nor ending with "-";
// - its last label not a number as an IPv4 address reads one ("123", "0x1f", "0x"), so
//   that no IP address in any of its spellings passes for a name;
// - every "xn--" label the ASCII form of an international label that a host name may
//   hold, and a host with right-to-left text readable in one direction label by label
//   (`internationalLabelsOk`, which the links' rule applies too).

import { internationalLabelsOk } from "../../client/kit/hostName";

const ADDRESS = /^https:\/\/([a-z0-9.-]+)(?:\/api)?\/?$/i;

function labelOk(label: string): boolean {
  return label !== "" && label.length <= 63 && !label.startsWith("-") && !label.endsWith("-");
}

/** True when the label reads as an IPv4 number: decimal, octal, or "0x" hexadecimal (even empty). */
function numberLabel(label: string): boolean {
  return /^(?:\d+|0x[0-9a-f]*)$/.test(label);
}

/** The origin ("https://" and the lower-case host) of a typed Ovra address, or null. */
export function serverOrigin(text: string): string | null {
  const match = ADDRESS.exec(text.trim());
  if (!match) return null;
  const host = match[1]!.toLowerCase();
  const labels = host.split(".");
  if (host.length > 253 || labels.length < 2) return null;
  if (!labels.every(labelOk)) return null;
  if (numberLabel(labels[labels.length - 1]!)) return null;
  return internationalLabelsOk(labels) ? `https://${host}` : null;
}
