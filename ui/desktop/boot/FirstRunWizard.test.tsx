import { act, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { installFakePageBridge } from "../../testing/fakePageBridge";
import { freshEachTest } from "../../testing/freshEachTest";
import { DesktopStatusContext, type DesktopStatus } from "../status/desktopStatusContext";
import { RestartCoordinatorContext, type RestartCoordinator } from "../status/restartCoordinatorContext";
import { DesktopLanguage } from "./DesktopLanguage";
import { AGENT_START_WATCH_MS, FirstRunWizard } from "./FirstRunWizard";

const bridge = freshEachTest(installFakePageBridge, { fakeTimers: true });
beforeEach(() => {
  document.documentElement.setAttribute("lang", "en");
});

const advance = (ms = 0) => act(async () => await vi.advanceTimersByTimeAsync(ms));
const SIGNED_OUT: DesktopStatus = { connected: true, status: { signed_in: false, restart_pending: [] } };

function showWizard(status: DesktopStatus, { canCorrect = true } = {}) {
  const restarts: RestartCoordinator = { state: { kind: "idle" }, request: vi.fn(), applyNow: vi.fn() };
  const onDone = vi.fn();
  const onRetire = vi.fn();
  const tree = (value: DesktopStatus, correct: boolean) => (
    <StrictMode>
      <DesktopLanguage>
        <DesktopStatusContext.Provider value={value}>
          <RestartCoordinatorContext.Provider value={restarts}>
            <FirstRunWizard onDone={onDone} canCorrect={correct} onRetire={onRetire} />
          </RestartCoordinatorContext.Provider>
        </DesktopStatusContext.Provider>
      </DesktopLanguage>
    </StrictMode>
  );
  const view = render(tree(status, canCorrect));
  return { restarts, onDone, onRetire, rerender: (value: DesktopStatus, correct = canCorrect) => view.rerender(tree(value, correct)) };
}

const password = () => screen.getByLabelText("Password") as HTMLInputElement;
function typeSignIn(email: string, secret: string) {
  fireEvent.change(screen.getByLabelText("Email"), { target: { value: email } });
  fireEvent.change(password(), { target: { value: secret } });
}

describe("the first-run wizard", () => {
  test("signs in, names the computer, saves only the changed shares, and asks for the restart", async () => {
    bridge.op("config.get", () => ({
      ok: true,
      values: {
        ovra_api: "https://ovra.example.com/api",
        agent_name: "old-name",
        computer_enabled: true,
        desktop_enabled: false,
        voice_enabled: false,
        inference_enabled: false,
      },
      schema: [{ key: "voice_enabled", label: "Agent-given label" }],
    }));
    bridge.command("sign_in", () => ({ ok: true }));
    bridge.command("config_save", (args) => ({ ok: true, restart: Object.keys(args.changes as object) }));
    const { restarts, onDone } = showWizard(SIGNED_OUT);
    await advance();
    expect(screen.getByText("https://ovra.example.com").closest(".app-setup-destination")).toBeTruthy();
    expect(screen.getByText(/To correct this address/)).toBeTruthy();
    const signIn = screen.getByRole("button", { name: "Sign in" });
    expect(signIn).toHaveProperty("disabled", true);
    typeSignIn("  me@example.com ", "s3cret ");
    fireEvent.click(signIn);
    await advance();
    expect(bridge.calls.find((call) => call.command === "sign_in")?.args).toEqual({
      params: { email: "me@example.com", password: "s3cret " },
    });

    expect((screen.getByLabelText("This computer's name") as HTMLInputElement).value).toBe("old-name");
    fireEvent.change(screen.getByLabelText("This computer's name"), { target: { value: " studio " } });
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    await advance();

    expect(screen.getByText("What can your agents use on this computer?")).toBeTruthy();
    const boxes = screen.getAllByRole("checkbox") as HTMLInputElement[];
    expect(boxes.map((box) => box.checked)).toEqual([true, false, false, false]);
    fireEvent.click(boxes[2]!);
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    await advance();

    const saves = bridge.calls.filter((call) => call.command === "config_save").map((call) => call.args);
    expect(saves).toEqual([{ changes: { agent_name: "studio" } }, { changes: { voice_enabled: true } }]);
    expect(restarts.request).toHaveBeenCalledWith(["agent_name", "voice_enabled"]);
    fireEvent.click(screen.getByRole("button", { name: "Start" }));
    expect(onDone).toHaveBeenCalled();
  });

  test.each<[string, () => unknown, string | null, boolean]>([
    ["a refusal", () => ({ ok: false, error: "That sign-in was not accepted." }), "That sign-in was not accepted.", false],
    ["a refusal without text", () => ({ ok: false }), "Couldn't sign in.", false],
    ["a rejected call", () => Promise.reject(new Error("grant")), "Couldn't sign in.", true],
    ["a declined question", () => ({ ok: true, cancelled: true }), null, false],
    ["a retired setup marker", () => ({ ok: false, error: "Nope.", setupRetired: true }), "Nope.", true],
  ])("after %s the password field is empty and the step stays", async (_name, reply, error, retires) => {
    bridge.op("config.get", () => ({ ok: true, values: { ovra_api: "https://ovra.example.com/api" } }));
    bridge.command("sign_in", reply);
    const { onRetire } = showWizard(SIGNED_OUT);
    await advance();
    typeSignIn("me@example.com", "s3cret");
    fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
    await advance();
    expect(password().value).toBe("");
    expect(screen.queryByRole("alert")?.textContent ?? null).toBe(error);
    expect(onRetire).toHaveBeenCalledTimes(retires ? 1 : 0);
    expect(screen.getByRole("button", { name: "Sign in" })).toHaveProperty("disabled", true);
    expect(document.body.innerHTML).not.toContain("s3cret");
  });

  test("signs in with a pairing code, and checks the address rather than offering a correction", async () => {
    bridge.op("config.get", () => ({ ok: true, values: { ovra_api: "https://ovra.example.com/api" } }));
    showWizard(SIGNED_OUT, { canCorrect: false });
    await advance();
    expect(screen.getByText("Check the address with your administrator before signing in.")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("A pairing code"));
    fireEvent.change(screen.getByLabelText("Pairing code"), { target: { value: " 123-456 " } });
    fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
    await advance();
    expect(bridge.calls.find((call) => call.command === "sign_in")?.args).toEqual({ params: { code: "123-456" } });
  });

  test("without a known destination the sign-in step shows only the close-and-reopen text", async () => {
    bridge.op("config.get", () => ({ ok: true, values: { ovra_api: "https://ovra.example.com/api" } }));
    showWizard({ connected: true, status: { signed_in: false, restart_pending: ["ovra_api"] } });
    await advance();
    expect(screen.getByRole("status").textContent).toContain("We couldn’t check your current setup.");
    expect(screen.queryByRole("button", { name: "Sign in" })).toBeNull();
  });

  test("the agent step starts the agent, warns when it never connects, and ends when it comes up signed in", async () => {
    bridge.command("agent_service", () => ({ ok: true }));
    const { onDone, rerender } = showWizard({ connected: false, status: null });
    fireEvent.click(screen.getByRole("button", { name: "Start the agent" }));
    await advance();
    await advance(AGENT_START_WATCH_MS - 1);
    expect(screen.queryByRole("alert")).toBeNull();
    await advance(1);
    expect(screen.getByRole("alert").textContent).toMatch(/^The agent started but didn't stay running\./);
    rerender({ connected: true, status: { signed_in: true } });
    await advance();
    expect(onDone).toHaveBeenCalled();
  });

  test("a refused agent start shows the agent's reason", async () => {
    bridge.command("agent_service", () => ({ ok: false, error: "No bundled agent here." }));
    showWizard({ connected: false, status: null });
    fireEvent.click(screen.getByRole("button", { name: "Start the agent" }));
    await advance();
    expect(screen.getByRole("alert").textContent).toBe("No bundled agent here.");
  });
});
