import { normaliseDomains } from "./allowedDomains";

export const CREDENTIAL_TYPES = [
  ["api_key", "API Key"],
  ["bearer", "Bearer Token"],
  ["basic_auth", "Basic Auth (user + password)"],
  ["token_login", "Token Login (user + password)"],
  ["oauth2", "OAuth2"],
  ["browser_login", "Browser Login"],
] as const;

export type CredentialType = (typeof CREDENTIAL_TYPES)[number][0];

export interface CredentialForm {
  name: string;
  type: CredentialType;
  service: string;
  value: string;
  username: string;
  password: string;
  origin: string;
  domains: string;
}

/** The add form as it opens, and as it resets after a credential is stored. */
export const EMPTY_CREDENTIAL_FORM: CredentialForm = {
  name: "",
  type: "api_key",
  service: "",
  value: "",
  username: "",
  password: "",
  origin: "",
  domains: "",
};

export type CredentialEncoding =
  | { ok: true; body: Record<string, unknown> }
  | { ok: false; problem: "missing" | "colonInUsername" };

const PAIRED: readonly CredentialType[] = ["basic_auth", "token_login"];

/**
 * What the vault stores for a new credential. A user-and-password pair travels as
 * "user:password", which reads back wrongly when the user name holds a ":", so such a
 * name is refused here rather than stored as a different user.
 */
export function encodeCredential(form: CredentialForm): CredentialEncoding {
  const name = form.name.trim();
  if (name === "") return { ok: false, problem: "missing" };
  const base = { name, credential_type: form.type, service: form.service.trim() };
  if (form.type === "browser_login") {
    if (form.username === "" || form.password === "" || form.origin.trim() === "") return { ok: false, problem: "missing" };
    return {
      ok: true,
      body: { ...base, value: JSON.stringify({ username: form.username, password: form.password }), metadata: { origin: form.origin.trim() } },
    };
  }
  if (PAIRED.includes(form.type)) {
    const username = form.username.trim();
    if (username === "" || form.password === "") return { ok: false, problem: "missing" };
    if (username.includes(":")) return { ok: false, problem: "colonInUsername" };
    return { ok: true, body: { ...base, value: `${username}:${form.password}` } };
  }
  if (form.value === "") return { ok: false, problem: "missing" };
  const hosts = normaliseDomains(form.domains);
  return { ok: true, body: { ...base, value: form.value, ...(hosts.length > 0 ? { metadata: { allowed_hosts: hosts } } : {}) } };
}
