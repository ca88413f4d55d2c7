// The one builder of feed row keys: the virtualised list keeps its scroll place
// and its memoised rows by these, so two spellings of one key would lose both.
import type { Message } from "../conversation/types";

export function messageRowKey(message: Pick<Message, "id" | "client_id">, index: number): string {
  if (message.id !== undefined && message.id !== null) return String(message.id);
  if (message.client_id) return `local:${message.client_id}`;
  return String(index);
}

export function paragraphRowKey(messageKey: string, paragraph: number): string {
  return `${messageKey}-p${paragraph}`;
}

export function boundaryRowKey(messageKey: string): string {
  return `boundary:${messageKey}`;
}

export function forwardedRowKey(noteKey: string): string {
  return `forwarded:${noteKey}`;
}

export const STREAMING_ROW_KEY = "streaming";
