// Readers for the loosely typed payloads of the realtime socket: a field of the
// wrong type counts as absent.

import { isPlainObject } from "../kit/isPlainObject";

export type Payload = Record<string, unknown>;

export function text(payload: Payload, key: string): string | null {
  const value = payload[key];
  return typeof value === "string" ? value : null;
}

export function record(payload: Payload, key: string): Payload | null {
  const value = payload[key];
  return isPlainObject(value) ? value : null;
}

export function flag(payload: Payload | null, key: string): boolean {
  return payload !== null && payload[key] === true;
}
