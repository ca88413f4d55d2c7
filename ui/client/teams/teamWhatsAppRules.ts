// What the team WhatsApp tab reads and writes, apart from drawing it.

/** A list of numbers as typed: split at line breaks, commas and semicolons, trimmed, empty ones dropped. */
export function numberLines(typed: string): string[] {
  return typed
    .split(/[\n\r,;]+/)
    .map((entry) => entry.trim())
    .filter((entry) => entry !== "");
}

/** The status line of a team number, and whether "Link the phone" goes with it. */
export function numberStatus(status: string, number: string): { words: string; relink: boolean } {
  if (status === "open") return { words: "Connected", relink: false };
  if (status === "banned") return { words: "Blocked by WhatsApp: this number can’t be used", relink: false };
  if (status === "duplicate") return { words: "This WhatsApp number is linked elsewhere", relink: false };
  if (number !== "" && (status === "connecting" || status === "qr")) return { words: "Reconnecting…", relink: false };
  if (number !== "") return { words: "Not connected: link the phone again", relink: true };
  return { words: "Not linked yet", relink: true };
}
