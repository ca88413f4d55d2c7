/**
 * The hosts a credential may be sent to, from what a person typed: split at commas and
 * white space, lower-cased, any "scheme://" removed, only the host kept (no path, no
 * port), each once, in the order typed.
 */
export function normaliseDomains(text: string): string[] {
  const hosts: string[] = [];
  for (const part of text.split(/[\s,]+/)) {
    const host = part
      .toLowerCase()
      .replace(/^[a-z]+:\/\//, "")
      .split("/")[0]!
      .split(":")[0]!;
    if (host !== "" && !hosts.includes(host)) hosts.push(host);
  }
  return hosts;
}
