// What a conversation's rows and header call beyond its history: prompt logging and the
// captured prompts, incident reports, deliverable downloads, routing corrections, a
// channel's media, and stopping a thread's turn. Kept beside the demo account it belongs
// to, so a reset of the store starts it afresh.
import { besideData } from "../store";
import { HttpFailure, isPlainObject, ok } from "../http";
import type { Call, Handler } from "../rest";

interface ConversationData {
  /** Sessions whose prompts are logged. */
  logging: Set<string>;
  /** Captured prompts, by message id. */
  captured: Map<number, { session: string; prompt: Record<string, unknown> }>;
  incidents: number;
  corrections: { decision: string; target: unknown }[];
}

// Kept beside the account's data, so a reset of the store starts it over too.
const extrasOf = besideData<ConversationData>(() => ({ logging: new Set(), captured: new Map(), incidents: 0, corrections: [] }));
function extras(call: Call): ConversationData {
  return extrasOf(call.store.data);
}

/** Captures the prompt of every answer stored in a logged session since logging began. */
function capture(call: Call, sessionId: string): ConversationData {
  const data = extras(call);
  if (!data.logging.has(sessionId)) return data;
  const messages = call.store.messagesOf(sessionId);
  messages.forEach((message, index) => {
    if (message.role !== "assistant" || data.captured.has(message.id)) return;
    const asked = messages.slice(0, index).reverse().find((earlier) => earlier.role === "user");
    const model = typeof message.metadata?.model === "string" ? message.metadata.model : "demo-large";
    data.captured.set(message.id, {
      session: sessionId,
      prompt: {
        model,
        rounds: [{ messages: [{ role: "system", content: "You are a helpful agent." }, { role: "user", content: asked?.content ?? "" }] }],
        tools: [{ name: "web_search", description: "Searches the web." }],
      },
    });
  });
  return data;
}

function loggingState(call: Call, sessionId: string) {
  const data = capture(call, sessionId);
  const ids = [...data.captured].filter(([, entry]) => entry.session === sessionId).map(([id]) => id);
  return { enabled: data.logging.has(sessionId), count: ids.length, message_ids: ids };
}

export const conversationHandlers: Record<string, Handler> = {
  getPromptLogging: (call) => ok(loggingState(call, call.store.session(call.params.session!).id)),
  setPromptLogging: (call) => {
    const session = call.store.session(call.params.session!);
    const enabled = isPlainObject(call.body) ? call.body.enabled : undefined;
    if (typeof enabled !== "boolean") throw new HttpFailure(422, '"enabled" must be true or false');
    const data = extras(call);
    if (enabled) {
      data.logging.add(session.id);
      capture(call, session.id);
    } else {
      data.logging.delete(session.id);
    }
    return ok(loggingState(call, session.id));
  },
  clearPrompts: (call) => {
    const session = call.store.session(call.params.session!);
    const data = extras(call);
    let cleared = 0;
    for (const [id, entry] of data.captured) {
      if (entry.session !== session.id) continue;
      data.captured.delete(id);
      cleared += 1;
    }
    // What is cleared stays cleared: only answers stored from now on are captured.
    if (data.logging.has(session.id)) data.logging.delete(session.id);
    return ok({ cleared });
  },
  getMessagePrompt: (call) => {
    const session = call.store.session(call.params.session!);
    const entry = capture(call, session.id).captured.get(Number(call.params.message));
    if (!entry || entry.session !== session.id) throw new HttpFailure(404, "No captured prompt for this message");
    return ok({ prompt: entry.prompt });
  },

  reportIncident: (call) => {
    const session = call.store.session(call.params.session!);
    const body = isPlainObject(call.body) ? call.body : {};
    const note = typeof body.note === "string" ? body.note.trim() : "";
    const expected = typeof body.expected === "string" ? body.expected.trim() : "";
    if (note === "" && expected === "") throw new HttpFailure(422, "Say what went wrong or what you expected");
    const data = extras(call);
    data.incidents += 1;
    return ok({ path: `incidents/${session.id}-${data.incidents}.json`, prompt_snapshot: data.logging.has(session.id) });
  },

  downloadDeliverable: (call) => {
    const id = call.params.deliverable!;
    for (const message of call.store.data.messages) {
      const list = message.metadata?.deliverables;
      const found = Array.isArray(list) ? list.find((entry) => isPlainObject(entry) && entry.id === id) : undefined;
      if (!isPlainObject(found)) continue;
      const name = typeof found.filename === "string" ? found.filename : `${id}.txt`;
      const content = typeof found.content === "string" ? found.content : `The deliverable ${name}.\n`;
      return {
        status: 200,
        bytes: Buffer.from(content, "utf8"),
        headers: { "Content-Type": "application/octet-stream", "Content-Disposition": `attachment; filename="${name.replace(/["\\\r\n]/g, "_")}"` },
      };
    }
    throw new HttpFailure(404, "No such deliverable");
  },

  correctRouting: (call) => {
    const body = isPlainObject(call.body) ? call.body : {};
    if (typeof body.target !== "string" || body.target === "") throw new HttpFailure(422, '"target" must name a session');
    call.store.session(body.target);
    extras(call).corrections.push({ decision: call.params.decision!, target: body.target });
    return ok({ ok: true });
  },

  fetchChannelMedia: (call) => {
    const channel = call.store.data.channels.find((candidate) => candidate.id === call.params.channel);
    if (!channel) throw new HttpFailure(404, "No such channel");
    const path = (call.query.get("path") ?? "").replace(/^\/+/, "");
    if (path === "" || path.split("/").some((segment) => segment === "..")) throw new HttpFailure(400, "A path may not leave the channel's folder");
    if (!/\.png$/i.test(path)) throw new HttpFailure(404, "No such file");
    return {
      status: 200,
      bytes: Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=", "base64"),
      headers: { "Content-Type": "image/png" },
    };
  },

  stopThreadProcessing: (call) => {
    const thread = call.store.hasSession(call.params.thread!) ? call.store.session(call.params.thread!) : null;
    if (!thread || thread.kind !== "thread" || thread.channel_id !== call.params.channel) throw new HttpFailure(404, "No such thread");
    const mode = isPlainObject(call.body) ? call.body.mode : undefined;
    if (mode !== "keep" && mode !== "discard") throw new HttpFailure(422, '"mode" must be "keep" or "discard"');
    return ok({ ok: true, mode });
  },
};
