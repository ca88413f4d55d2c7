// Replies from the server are outside input. The lists the screens draw from are checked
// here, as they enter the client: a field a screen needs gets its empty value when it is
// missing, and an entry of the wrong shape is dropped, so the rest still shows.
import { isPlainObject } from "../kit/isPlainObject";

type Entry = Record<string, unknown>;

const OPTIONAL_TEXT = ["session_id", "session_title", "request_id", "wa_delivery", "client_id"] as const;

/** One stored message, or null when it cannot be shown. */
export function readMessage(raw: unknown): Entry | null {
  if (!isPlainObject(raw)) return null;
  if (raw.role !== "user" && raw.role !== "assistant") return null;
  if (raw.id !== undefined && raw.id !== null && (typeof raw.id !== "number" || !Number.isFinite(raw.id))) return null;
  const message: Entry = { ...raw };
  if (message.id === null) delete message.id;
  message.content = typeof raw.content === "string" ? raw.content : "";
  message.created_at = typeof raw.created_at === "string" ? raw.created_at : "";
  message.author_agent_id = typeof raw.author_agent_id === "string" ? raw.author_agent_id : null;
  if (Array.isArray(raw.blocks)) message.blocks = raw.blocks.filter(isPlainObject);
  else delete message.blocks;
  if (!isPlainObject(raw.metadata)) delete message.metadata;
  for (const key of OPTIONAL_TEXT) if (typeof raw[key] !== "string") delete message[key];
  return message;
}

const readList = <T>(list: unknown, read: (raw: unknown) => T | null): T[] =>
  (Array.isArray(list) ? list : []).map(read).filter((entry): entry is T => entry !== null);

/** A page of messages, bare or under `messages`, with every message checked. */
export function readMessagesReply(body: unknown): unknown {
  if (Array.isArray(body)) return readList(body, readMessage);
  if (isPlainObject(body)) return { ...body, messages: readList(body.messages, readMessage) };
  return { messages: [] };
}

/** Agents with an id; a missing name is empty (the screens then show the product's name). */
export function readAgents(body: unknown): Entry[] {
  return readList(body, (raw) => {
    if (!isPlainObject(raw) || typeof raw.id !== "string" || raw.id === "") return null;
    return { ...raw, name: typeof raw.name === "string" ? raw.name : "" };
  });
}

/** Providers with an id, each with its name (else its id) and its list of model names. */
export function readProviders(body: unknown): Entry {
  const record = isPlainObject(body) ? body : {};
  const providers = readList(record.providers, (raw) => {
    if (!isPlainObject(raw) || typeof raw.id !== "string") return null;
    const models = Array.isArray(raw.models) ? raw.models.filter((model): model is string => typeof model === "string") : [];
    return { ...raw, name: typeof raw.name === "string" ? raw.name : raw.id, models };
  });
  return { ...record, providers };
}
