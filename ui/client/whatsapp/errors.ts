// How a failed WhatsApp call reads to the person: a catalog key, or the server's own
// sentence when it is one the person can read.

import { isServiceOff } from "../kit/serviceOff";

export type ErrorContext = "account" | "agents" | "team";

export type Wording = { key: string } | { text: string };

const CODES = new Set([
  "broker_unavailable",
  "broker_error",
  "label_required",
  "bad_mode",
  "already_paired",
  "banned",
  "jid_already_paired",
  "not_paired",
  "not_connected",
  "not_verified",
  "paused",
  "wrong_mode",
  "not_found",
  "not_on_whatsapp",
  "bad_phone",
  "unknown_target",
  "unknown_group",
]);

const GENERIC_CODES = new Set([
  "policy_not_allowed",
  "bad_owner_paused",
  "bad_disabled_paused",
  "account_id_taken",
  "an agent can be listed once",
]);

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : "";
}

export function isNetworkFailure(error: unknown): boolean {
  if (error instanceof TypeError) return true;
  const message = messageOf(error);
  return message.startsWith("Failed to fetch") || message.startsWith("NetworkError") || message === "Load failed";
}

/** The error's text less a leading HTTP status and its colon ("409: banned" → "banned"). */
export function errorCode(error: unknown): string {
  return messageOf(error).replace(/^\s*\d{3}\s*:\s*/, "").trim();
}

export function whatsappError(error: unknown, context: ErrorContext = "account"): Wording {
  if (isNetworkFailure(error)) return { key: "whatsapp.error.offline" };
  const code = errorCode(error);
  if (code === "not_found" && context === "agents") return { key: "whatsapp.error.agent" };
  if (code === "not_found" && context === "team") return { key: "whatsapp.error.team" };
  if (CODES.has(code)) return { key: `whatsapp.error.${code}` };
  if (code === "exactly one agent must be the default") return { key: "whatsapp.error.default" };
  if (GENERIC_CODES.has(code) || code === "" || /^[a-z0-9_]+$/.test(code) || code.startsWith("API error")) {
    return { key: "whatsapp.error.generic" };
  }
  return { text: code };
}

/**
 * What a failed account list does to the tab: "off" hides it (the service is not offered
 * here), "down" shows the service notice, else the mapped error.
 */
export function listFailure(error: unknown): "off" | "down" | Wording {
  const message = messageOf(error);
  if (isServiceOff(error)) return "off";
  if (message.includes("502") || message.includes("broker_unavailable") || message.includes("broker_error")) return "down";
  return whatsappError(error);
}
