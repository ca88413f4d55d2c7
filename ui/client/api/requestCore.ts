import { agentHeaders, agentRestoredFromStorage, currentAgent, forgetCurrentAgent, storedApiKey } from "./currentAgent";
import { AllowanceRefusedError, ApiError, SessionChangedError, StorageFullError, UploadError } from "./errors";
import { sharedRefresh } from "./sessionRefresh";
import { signInGeneration } from "./signInGeneration";
import { getTransport } from "./transport";
import { isPlainObject } from "../kit/isPlainObject";

const BASE = "/api";

type JsonRecord = Record<string, unknown>;

function asRecord(value: unknown): JsonRecord | undefined {
  return isPlainObject(value) ? value : undefined;
}

function asText(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

async function readText(response: Response): Promise<string> {
  try {
    return await response.text();
  } catch {
    return "";
  }
}

/** What the platform's error body says, whether its fields sit at the top or inside "detail". */
interface Refusal {
  body: unknown;
  code: string | undefined;
  textDetail: string | undefined;
  message: string | undefined;
  stored: boolean;
}

function readRefusal(text: string): Refusal {
  const body = parseJson(text);
  const top = asRecord(body);
  const inner = asRecord(top?.detail);
  return {
    body,
    code: asText(top?.code) ?? asText(inner?.code),
    textDetail: asText(top?.detail),
    message: asText(top?.message) ?? asText(inner?.message),
    stored: top?.stored === true || inner?.stored === true,
  };
}

/** Allowance and storage refusals, which every kind of call reports the same way. */
function quotaError(status: number, refusal: Refusal): Error | undefined {
  if (status === 402 && refusal.code === "ALLOWANCE_EXHAUSTED") {
    return new AllowanceRefusedError(refusal.message ?? "", refusal.stored);
  }
  if (status === 413 && refusal.code === "STORAGE_FULL") {
    return new StorageFullError(refusal.message ?? "No room for this file.");
  }
  return undefined;
}

function errorFromReply(response: Response, text: string): Error {
  const refusal = readRefusal(text);
  const quota = quotaError(response.status, refusal);
  if (quota) return quota;
  const message =
    refusal.textDetail !== undefined
      ? `${response.status}: ${refusal.textDetail}`
      : `API error: ${response.status} ${response.statusText}`.trimEnd();
  return new ApiError(
    message,
    response.status,
    refusal.code,
    refusal.textDetail ?? refusal.message,
    refusal.body,
  );
}

function ensureGeneration(generation: number): void {
  if (signInGeneration() !== generation) throw new SessionChangedError();
}

function mergeHeaders(...sources: (HeadersInit | undefined)[]): Headers {
  const merged = new Headers();
  for (const source of sources) new Headers(source).forEach((value, name) => merged.set(name, value));
  return merged;
}

/** One raw request under "/api" with the JSON type, the agent headers and the caller's headers, in that order. */
export function apiFetch(path: string, init: RequestInit = {}): Promise<Response> {
  return getTransport().fetch(BASE + path, {
    ...init,
    credentials: "include",
    headers: mergeHeaders({ "Content-Type": "application/json" }, agentHeaders(), init.headers),
  });
}

function forgottenAgent(refusal: Refusal): boolean {
  const detail = asRecord(refusal.body)?.detail;
  return refusal.code === "errors.agent_not_found" || detail === "Agent not found";
}

/**
 * A session renewal for a 401 and one repeat of the request. Resolves to the
 * reply to go on with.
 */
async function renewAndRepeat(
  generation: number,
  response: Response,
  repeat: () => Promise<Response>,
): Promise<Response> {
  if (!(await sharedRefresh(generation))) return response;
  ensureGeneration(generation);
  const repeated = await repeat();
  ensureGeneration(generation);
  if (repeated.status === 401) window.dispatchEvent(new Event("ovra-auth-expired"));
  return repeated;
}

/** A JSON request: forgets an agent the server no longer knows, renews an expired session once, maps refusals to errors. */
export async function apiRequest<T = unknown>(
  path: string,
  init: RequestInit = {},
  onUnauthorized?: () => void,
): Promise<T> {
  const generation = signInGeneration();
  let response = await apiFetch(path, init);
  let text: string | undefined;

  if (
    response.status === 404 &&
    agentRestoredFromStorage() &&
    currentAgent() !== null &&
    !new Headers(init.headers).has("X-Ovra-Agent")
  ) {
    text = await readText(response);
    if (forgottenAgent(readRefusal(text))) {
      forgetCurrentAgent();
      response = await apiFetch(path, init);
      text = undefined;
    }
  }

  if (response.status === 401 && storedApiKey() === null) {
    onUnauthorized?.();
    const before = response;
    response = await renewAndRepeat(generation, response, () => apiFetch(path, init));
    if (response !== before) text = undefined;
  }

  ensureGeneration(generation);
  if (!response.ok) {
    const body = text ?? (await readText(response));
    ensureGeneration(generation);
    throw errorFromReply(response, body);
  }
  if (response.status === 204) return undefined as T;
  const body = text ?? (await response.text());
  ensureGeneration(generation);
  return (body === "" ? undefined : JSON.parse(body)) as T;
}

/** A media file as a blob; neither renews the session nor retries. */
export async function apiMedia(path: string, headers?: HeadersInit): Promise<Blob> {
  const response = await getTransport().fetch(BASE + path, {
    credentials: "include",
    headers: mergeHeaders(agentHeaders(), headers),
  });
  if (!response.ok) {
    const refusal = readRefusal(await readText(response));
    throw new ApiError(refusal.textDetail ?? `Media error: ${response.status}`, response.status, refusal.code);
  }
  return response.blob();
}

/** A multipart upload: extra fields first, then every file as a part named "files". */
export async function apiUpload<T = unknown>(
  path: string,
  files: readonly Blob[],
  headers?: HeadersInit,
  fields?: Readonly<Record<string, string>>,
): Promise<T> {
  const generation = signInGeneration();
  const send = () => {
    const form = new FormData();
    for (const [name, value] of Object.entries(fields ?? {})) form.append(name, value);
    for (const file of files) form.append("files", file);
    return getTransport().fetch(BASE + path, {
      method: "POST",
      credentials: "include",
      headers: mergeHeaders(agentHeaders(), headers),
      body: form,
    });
  };
  let response = await send();
  if (response.status === 401 && storedApiKey() === null) {
    response = await renewAndRepeat(generation, response, send);
  }
  ensureGeneration(generation);
  if (!response.ok) {
    const refusal = readRefusal(await readText(response));
    if (response.status === 413 && refusal.code === "STORAGE_FULL") {
      throw new StorageFullError(refusal.message ?? "No room for this file.");
    }
    throw new UploadError(refusal.textDetail || response.statusText || `HTTP ${response.status}`, response.status);
  }
  const body = await response.text();
  return (body === "" ? undefined : JSON.parse(body)) as T;
}

/** Offers a blob as a download named after the last segment of `name`. */
export function saveBlob(blob: Blob, name: string): void {
  const fileName = name.split("/").pop() || "download";
  const address = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = address;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    URL.revokeObjectURL(address);
  }
}

/** Fetches a file with the agent headers and offers it as a download. */
export async function downloadTo(path: string, name: string, headers?: HeadersInit): Promise<void> {
  const response = await getTransport().fetch(BASE + path, {
    credentials: "include",
    headers: mergeHeaders(agentHeaders(), headers),
  });
  if (!response.ok) throw new Error(`Download failed: ${response.statusText}`);
  saveBlob(await response.blob(), name);
}

/** Refusals of the speech and transcription calls: allowance first, else the call's own words. */
export async function speechError(response: Response, message: string): Promise<Error> {
  const refusal = readRefusal(await readText(response));
  if (response.status === 402 && refusal.code === "ALLOWANCE_EXHAUSTED") {
    return new AllowanceRefusedError(refusal.message ?? "", refusal.stored);
  }
  return new ApiError(message, response.status, refusal.code);
}
