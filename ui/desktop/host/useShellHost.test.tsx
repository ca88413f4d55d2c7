import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { expect, test } from "vitest";
import { DesktopStatusContext } from "../status/desktopStatusContext";
import type { RestartCoordinator } from "../status/restartCoordinatorContext";
import { freshEachTest } from "../../testing/freshEachTest";
import { installFakeIpc } from "../testing/fakeIpc";
import { useShellHost, type DesktopShellHost } from "./useShellHost";

const ipc = freshEachTest(installFakeIpc);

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

test("an enrolment started on the settings page shows in the rail footer until it is cancelled there", async () => {
  let reply: (value: unknown) => void = () => undefined;
  ipc.script("voice_enroll", () => new Promise((done) => (reply = done)));
  const status = { voice: { enabled: true } };
  const idleRestarts: RestartCoordinator = { state: { kind: "idle" }, request: () => undefined, applyNow: () => undefined };
  function Shell() {
    const host = useShellHost({ connected: true, status }, { restarts: idleRestarts, ready: true });
    return (
      <DesktopStatusContext.Provider value={{ connected: true, status }}>
        <footer data-testid="rail">{host.railFooter}</footer>
        <main>{host.settingsTabs[0]!.render()}</main>
      </DesktopStatusContext.Provider>
    );
  }
  render(<Shell />);
  await act(async () => {});
  const rail = within(screen.getByTestId("rail"));
  expect(rail.queryByText(/Registering your voice/)).toBeNull();

  fireEvent.change(screen.getByLabelText("Whose voice"), { target: { value: "Ana" } });
  await act(async () => fireEvent.click(screen.getByText("Register my voice")));
  expect(rail.getByRole("status").textContent).toContain("Registering your voice…");
  await act(async () => ipc.push({ event: "voice.enroll.prompt", prompt: "The sun is warm." }));
  expect(rail.getByRole("status").textContent).toContain("Registering your voice — say: “The sun is warm.”");

  await act(async () => fireEvent.click(rail.getByText("Cancel")));
  expect(ipc.ops("voice.enroll.cancel")).toHaveLength(1);
  await act(async () => reply({ cancelled: true }));
  expect(rail.queryByRole("status")).toBeNull();
});
