import { setTransport } from "../client/api/transport";
import { fakeTransport, jsonReply, type SentRequest } from "./fakeTransport";

export interface Recorded {
  method: string;
  path: string;
  body: unknown;
}

/** Answers for "METHOD /path" (under "/api"): a body, or a function of the call. */
export type Answers = Record<string, unknown | ((call: Recorded, times: number) => Response | unknown)>;

/** Installs a transport that records every call and answers from the table (404 for the rest). */
export function recordingServer(answers: Answers): Recorded[] {
  const calls: Recorded[] = [];
  const times = new Map<string, number>();
  const { transport } = fakeTransport(async (request: SentRequest) => {
    const path = request.url.replace(/^\/api/, "");
    const method = (request.init.method ?? "GET").toUpperCase();
    const body = typeof request.init.body === "string" ? JSON.parse(request.init.body) : undefined;
    const call = { method, path, body };
    calls.push(call);
    const key = `${method} ${path.split("?")[0]}`;
    const seen = (times.get(key) ?? 0) + 1;
    times.set(key, seen);
    if (!(key in answers)) return jsonReply(404, { detail: "Not found" });
    const answer = answers[key];
    const reply = await (typeof answer === "function" ? (answer as (call: Recorded, times: number) => unknown)(call, seen) : answer);
    return reply instanceof Response ? reply : jsonReply(200, reply);
  });
  setTransport(transport);
  return calls;
}

export { jsonReply };
