// The setup form's address rule. The native side checks the address again before it
// writes anything; the two rules are held to one table of cases (addressCases.json), so
// the form never reviews an address that the setup would then refuse.

const ADDRESS = /^https:\/\/([a-z0-9.-]+)(?:\/api)?\/?$/i;

function labelOk(label: string): boolean {
  return label !== "" && label.length <= 63 && !label.startsWith("-") && !label.endsWith("-");
}

/** The origin ("https://" and the lower-case host) of a typed Ovra address, or null. */
export function serverOrigin(text: string): string | null {
  const trimmed = text.trim();
  const match = ADDRESS.exec(trimmed);
  if (!match) return null;
  const host = match[1].toLowerCase();
  const labels = host.split(".");
  if (host.length > 253 || labels.length < 2) return null;
  if (!/[a-z]/.test(labels[labels.length - 1])) return null;
  if (!labels.every(labelOk)) return null;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  return url.hostname === host ? url.origin : null;
}
