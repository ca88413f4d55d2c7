import { isPlainObject } from "../kit/isPlainObject";
import type { Connection, SignInProvider } from "./pendingConnect";

/** The toolkits each provider offers here; none at all while the connection service is not set up. */
export function offeredToolkits(answer: unknown): Record<SignInProvider, string[]> {
  const none = { google: [], microsoft: [] };
  if (!isPlainObject(answer) || answer.available !== true || !isPlainObject(answer.providers)) return none;
  const list = (value: unknown) => (Array.isArray(value) ? value.filter((toolkit): toolkit is string => typeof toolkit === "string") : []);
  return { google: list(answer.providers.google), microsoft: list(answer.providers.microsoft) };
}

/** The person's sign-ins; a row that is not one is left out. */
export function readConnections(answer: unknown): Connection[] {
  const rows = isPlainObject(answer) && Array.isArray(answer.connections) ? answer.connections : [];
  return rows.filter(
    (row): row is Connection =>
      isPlainObject(row) &&
      typeof row.id === "string" &&
      (row.provider === "google" || row.provider === "microsoft") &&
      typeof row.toolkit === "string" &&
      typeof row.address === "string" &&
      typeof row.status === "string",
  );
}
