// The conversations that are no direct session: channel threads with their messages and
// posts, the conversations between two agents, and work sessions with their steering.
// Each is a session of the store with a kind, so its history, its socket and its stored
// replies work as for any other conversation.
import type { Message, Session } from "../demoData";
import { HttpFailure, isPlainObject, ok } from "../http";
import type { Call, Handler } from "../rest";

type HistoryPage = (messages: Message[], query: URLSearchParams) => { messages: Message[]; has_more: boolean };

function ofKind(call: Call, id: string, kind: NonNullable<Session["kind"]>): Session {
  const session = call.store.hasSession(id) ? call.store.session(id) : null;
  if (!session || session.kind !== kind) throw new HttpFailure(404, kind === "thread" ? "No such thread" : "Session not found");
  return session;
}

function threadOf(call: Call): Session {
  const thread = ofKind(call, call.params.thread!, "thread");
  if (thread.channel_id !== call.params.channel) throw new HttpFailure(404, "No such thread");
  return thread;
}

function contentOf(call: Call, key: string): string {
  const body = call.body;
  const value = isPlainObject(body) ? body[key] : undefined;
  if (typeof value !== "string") throw new HttpFailure(422, `"${key}" must be text`);
  if (value.trim() === "") throw new HttpFailure(422, "A message needs text");
  return value;
}

/** Stores the person's message and starts the agent's answer, which the socket streams. */
function speak(call: Call, session: Session, content: string, metadata: Record<string, unknown> = {}): Message {
  const message = call.store.addMessage({ session_id: session.id, role: "user", content, author_agent_id: null, blocks: [], metadata });
  call.inboxChanged(session.id, false);
  call.startTurn(message, undefined);
  return message;
}

export function viewHandlers({ historyPage }: { historyPage: HistoryPage }): Record<string, Handler> {
  return {
    getThreadMessages: (call) => ok(historyPage(call.store.messagesOf(threadOf(call).id), call.query)),
    postThreadMessage: (call) => {
      const thread = threadOf(call);
      return { status: 201, body: speak(call, thread, contentOf(call, "content")) };
    },
    // With no turn running a queued message has nothing to wait for: it goes at once.
    queueThreadMessage: (call) => {
      const thread = threadOf(call);
      speak(call, thread, contentOf(call, "text"));
      return ok({ fired_now: true });
    },
    cancelThreadQueue: (call) => {
      threadOf(call);
      return { status: 204 };
    },

    getAgentDmsAvailability: () => ok({ enabled: true }),
    getAgentDms: (call) =>
      ok(
        call.store.data.sessions
          .filter((session) => session.kind === "agent_dm")
          .map((session) => ({ id: session.id, title: session.title, agent_a: session.agent_id, agent_b: session.agent_b ?? "", last_active: session.last_active })),
      ),

    listWorkSessions: (call) => ok(call.store.data.sessions.filter((session) => session.kind === "work").map((session) => ({ ...session }))),
    steerWorkSession: (call) => {
      const work = ofKind(call, call.params.session!, "work");
      speak(call, work, contentOf(call, "text"), { source: "steer" });
      return ok({ ok: true });
    },
    stopWorkSession: (call) => {
      ofKind(call, call.params.session!, "work");
      return ok({ ok: true });
    },
  };
}
