import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, test } from "vitest";
import type { RestartCoordinator } from "../status/restartCoordinatorContext";
import { installFakeIpc, type FakeIpc } from "../testing/fakeIpc";
import { useShellHost, type DesktopShellHost } from "./useShellHost";

let ipc: FakeIpc;
beforeEach(() => {
  ipc = installFakeIpc();
});
afterEach(() => {
  cleanup();
  ipc.remove();
});

const restarts = {} as RestartCoordinator;
let hosts: DesktopShellHost[] = [];

function Harness({ status }: { status: Record<string, unknown> }) {
  hosts.push(useShellHost({ connected: true, status }, { restarts, ready: true }));
  return null;
}

test("a status read again with the same contents keeps the host, so the shell is not told the view twice", async () => {
  hosts = [];
  const { rerender } = render(<Harness status={{ folders: [{ path: "/w" }] }} />);
  await act(async () => {});
  const settled = hosts.at(-1)!;
  rerender(<Harness status={{ folders: [{ path: "/w" }] }} />);
  expect(hosts.at(-1)).toBe(settled);
  rerender(<Harness status={{ folders: [{ path: "/x" }] }} />);
  expect(hosts.at(-1)).not.toBe(settled);
});

test("the same view reported again does not send the agent back to it", async () => {
  hosts = [];
  render(<Harness status={{}} />);
  await act(async () => {});
  const view = { kind: "dm", sessionId: "s1", agentId: "a", marked: true } as const;
  await act(async () => hosts.at(-1)!.onShown(view));
  act(() => ipc.push({ event: "session.connected", session_id: "s1", agent_id: "a", explicit: true }));
  // The agent moves on to its unified stream while the shell stays where it is.
  act(() => ipc.push({ event: "session.connected", session_id: "s1", agent_id: "a", explicit: false }));
  await act(async () => hosts.at(-1)!.onShown({ ...view }));
  expect(ipc.ops("conversation.open").map((call) => call.params)).toEqual([{ session_id: "s1" }]);
});
