/** An IMAP mailbox's server settings, as they are sent with a new or changed account. */
export interface ServerSettings {
  imap_host: string;
  imap_port: number;
  imap_ssl: boolean;
  smtp_host: string;
  smtp_port: number;
  smtp_ssl: boolean;
}

/** The usual settings of a domain, used when detection finds none. */
export function fallbackSettings(domain: string): ServerSettings {
  return { imap_host: `imap.${domain}`, imap_port: 993, imap_ssl: true, smtp_host: `smtp.${domain}`, smtp_port: 465, smtp_ssl: true };
}

/** The mail domain of a typed address, or "" while it has none after its "@". */
export function mailDomain(address: string): string {
  const at = address.lastIndexOf("@");
  return at < 0 ? "" : address.slice(at + 1).trim();
}

/** A typed port: a whole number, or 0 when the text is none (the server then refuses it). */
export function typedPort(text: string): number {
  const port = Number.parseInt(text.trim(), 10);
  return Number.isNaN(port) ? 0 : port;
}

export function canTestAndSave(address: string, password: string, settings: ServerSettings | null): boolean {
  return address.includes("@") && password !== "" && settings !== null;
}

/** The settings a detection answered, or null when it named none. */
export function detectedSettings(answer: unknown): ServerSettings | null {
  const side = (value: unknown) => {
    const part = value as { host?: unknown; port?: unknown; ssl?: unknown } | null;
    return part && typeof part.host === "string" && part.host !== "" && typeof part.port === "number" ? { host: part.host, port: part.port, ssl: part.ssl !== false } : null;
  };
  const found = (answer ?? {}) as { imap?: unknown; smtp?: unknown };
  const imap = side(found.imap);
  const smtp = side(found.smtp);
  if (!imap || !smtp) return null;
  return { imap_host: imap.host, imap_port: imap.port, imap_ssl: imap.ssl, smtp_host: smtp.host, smtp_port: smtp.port, smtp_ssl: smtp.ssl };
}
