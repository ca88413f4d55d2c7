import { isPlainObject } from "../../client/kit/isPlainObject";

// What the pane reads from the agent's canvas artifact: the address a page is served
// from, the network grant it shows in its bar, and the signature that tells one page
// (in one version, under one granted request) from another.

type Artifact = Record<string, unknown>;

const PAGE_KINDS = new Set(["html", "site"]);
const LABEL_LENGTH = 62;

export function isPageKind(kind: unknown): boolean {
  return typeof kind === "string" && PAGE_KINDS.has(kind);
}

function content(artifact: Artifact): Record<string, unknown> | null {
  return isPlainObject(artifact.content) ? artifact.content : null;
}

function nonEmptyString(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function hexOfUtf8(text: string): string {
  return [...new TextEncoder().encode(text)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** The artifact's id as the scheme's host labels: its UTF-8 bytes in hex, cut every 62 digits. */
function idLabels(id: string): string {
  const hex = hexOfUtf8(id);
  const labels: string[] = [];
  for (let at = 0; at < hex.length; at += LABEL_LENGTH) labels.push(hex.slice(at, at + LABEL_LENGTH));
  return labels.join(".");
}

/** Where the window loads a page from: "ovra-canvas://k<key>.v<version>.<id labels>/<entry>". */
export function canvasPageUrl(artifact: Artifact): string {
  const body = content(artifact);
  const key = nonEmptyString(body?.key) ?? "0";
  const version =
    typeof artifact.version === "number" && Number.isInteger(artifact.version) && artifact.version > 0 ? artifact.version : 1;
  const id = typeof artifact.id === "string" ? artifact.id : "";
  const entry = nonEmptyString(body?.entry) ?? "index.html";
  const path = entry.split("/").map(encodeURIComponent).join("/");
  return `ovra-canvas://k${key}.v${version}.${idLabels(id)}/${path}`;
}

export interface CanvasGrant {
  granted: boolean;
  requested: { level: "open" } | { level: "hosts"; hosts: string[] };
}

/**
 * The network object of a page that asks for something the bar can show, granted or not
 * (the bar offers a request that is not granted yet); null for anything else.
 */
export function canvasGrant(artifact: Artifact | null | undefined): CanvasGrant | null {
  if (!isPlainObject(artifact) || !isPageKind(artifact.kind)) return null;
  const network = content(artifact)?.network;
  if (!isPlainObject(network) || typeof network.granted !== "boolean") return null;
  const requested = network.requested;
  if (!isPlainObject(requested)) return null;
  if (requested.level === "open") return network as unknown as CanvasGrant;
  const hosts = requested.hosts;
  if (
    requested.level === "hosts" &&
    Array.isArray(hosts) &&
    hosts.length > 0 &&
    hosts.every((host) => typeof host === "string")
  ) {
    return network as unknown as CanvasGrant;
  }
  return null;
}

/** Compact JSON with object keys in sorted order, as the native side writes a grant. */
function sortedJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map((item) => sortedJson(item === undefined ? null : item)).join(",")}]`;
  if (isPlainObject(value)) {
    const members = Object.keys(value)
      .filter((name) => value[name] !== undefined)
      .sort()
      .map((name) => `${JSON.stringify(name)}:${sortedJson(value[name])}`);
    return `{${members.join(",")}}`;
  }
  return JSON.stringify(value) ?? "null";
}

/**
 * The page's signature as the native side computes it: key, id, version and the granted
 * request joined by "|". The pane keys its frame by it, so any change that re-arms the
 * proxy also reloads the page (whose file requests are what arm it).
 */
export function canvasSignature(artifact: Artifact | null | undefined): string {
  if (!isPlainObject(artifact)) return "";
  const body = content(artifact);
  const key = typeof body?.key === "string" ? body.key : "";
  const id = typeof artifact.id === "string" ? artifact.id : "";
  const version =
    typeof artifact.version === "number" && Number.isInteger(artifact.version) && artifact.version >= 0
      ? String(artifact.version)
      : "0";
  const network = body?.network;
  const grant =
    isPageKind(artifact.kind) && isPlainObject(network) && network.granted === true && network.requested !== undefined
      ? sortedJson(network.requested)
      : "";
  return [key, id, version, grant].join("|");
}
