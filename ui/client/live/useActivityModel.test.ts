import { act, renderHook } from "@testing-library/react";
import { expect, test } from "vitest";
import type { RealtimeConnection } from "../realtime/useRealtime";
import { useActivityModel } from "./useActivityModel";

function fakeSocket(connected: boolean) {
  const handlers = new Map<string, (message: { payload: Record<string, unknown> }) => void>();
  const sent: string[] = [];
  const socket = {
    connected,
    on: (type: string, handler: (message: { payload: Record<string, unknown> }) => void) => handlers.set(type, handler),
    off: (type: string) => handlers.delete(type),
    sendMessage: (type: string) => {
      sent.push(type);
      return "req";
    },
  } as unknown as RealtimeConnection;
  const deliver = (type: string, payload: Record<string, unknown>) => act(() => handlers.get(type)!({ payload }));
  return { socket, sent, deliver };
}

const now = () => Math.floor(Date.now() / 1000);
const member = (session: string, agent: string, state = "thinking") => ({ session_id: session, agent_id: agent, state, last_active: now(), state_started_at: now(), turn_count: 1 });

test("the shell renders again for the bridge only when the set of working agents changes", () => {
  const { socket, sent, deliver } = fakeSocket(true);
  let renders = 0;
  const { result } = renderHook(() => {
    renders += 1;
    return useActivityModel(socket);
  });
  expect(sent).toEqual(["bridge_subscribe"]);
  deliver("bridge_snapshot", { crew: [member("s1", "forge")] });
  expect([...result.current.working]).toEqual(["forge"]);
  const settled = renders;
  // Forge moves on to another tool, another session of Forge's starts: the rings stay as they are.
  deliver("bridge_event", { member: member("s1", "forge", "tool") });
  deliver("bridge_event", { member: member("s2", "forge") });
  expect(renders).toBe(settled);
  expect(result.current.store.get().activities.size).toBe(2);
  deliver("bridge_event", { member: member("s3", "scout") });
  expect([...result.current.working].sort()).toEqual(["forge", "scout"]);
});
