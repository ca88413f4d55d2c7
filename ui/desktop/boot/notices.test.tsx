import { act, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { beforeEach, describe, expect, test } from "vitest";
import { installFakePageBridge } from "../../testing/fakePageBridge";
import { freshEachTest } from "../../testing/freshEachTest";
import { CloseHeldNotice } from "./CloseHeldNotice";
import { DesktopLanguage } from "./DesktopLanguage";
import { UpdateNotice } from "./UpdateNotice";

const bridge = freshEachTest(installFakePageBridge);
beforeEach(() => {
  document.documentElement.setAttribute("lang", "en");
});

const show = (element: JSX.Element) =>
  render(
    <StrictMode>
      <DesktopLanguage>{element}</DesktopLanguage>
    </StrictMode>,
  );
const settle = () => act(async () => await new Promise((done) => setTimeout(done, 0)));

describe("the close-held notice", () => {
  test("names what holds the window, says so when the check failed, and goes on dismissal", async () => {
    show(<CloseHeldNotice />);
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    act(() => bridge.event({ event: "desktop.close_held", busy: ["turn", "approval"] }));
    expect(screen.getByRole("alert").textContent).toBe(
      "Ovra stayed open to avoid interrupting a reply in progress and a question waiting for you. You can minimize this window. Got it",
    );
    act(() => bridge.event({ event: "desktop.close_held", busy: ["turn", "unknown"] }));
    expect(screen.getByRole("alert").textContent).toContain("couldn’t check whether work is still running");
    act(() => bridge.event({ event: "desktop.close_held" }));
    expect(screen.getByRole("alert")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Got it" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  test("follows the document language and unsubscribes when it goes", async () => {
    document.documentElement.setAttribute("lang", "es-MX");
    const { unmount } = show(<CloseHeldNotice />);
    await settle();
    act(() => bridge.event({ event: "desktop.close_held", busy: ["turn"] }));
    expect(screen.getByRole("alert").textContent).toMatch(/^Ovra sigue abierto para no interrumpir /);
    unmount();
    expect(bridge.listeners()).toBe(0);
  });
});

describe("the update notice", () => {
  test("offers the update, downloads it and then offers the restart", async () => {
    bridge.command("updater_check", () => ({ available: true, version: "2.1.0" }));
    let finish!: (reply: unknown) => void;
    bridge.command("updater_install", () => new Promise((done) => (finish = done)));
    show(<UpdateNotice />);
    await settle();
    expect(screen.getByRole("status").textContent).toContain("Ovra 2.1.0 is available.");
    fireEvent.click(screen.getByRole("button", { name: "Download update" }));
    expect(screen.getByRole("status").className).toBe("app-update-notice is-busy");
    expect(screen.queryByRole("button")).toBeNull();
    await act(async () => finish({ ok: true, version: "2.1.1" }));
    expect(screen.getByRole("status").textContent).toContain("Ovra 2.1.1 is ready. Restart to use it.");
    fireEvent.click(screen.getByRole("button", { name: "Restart Ovra" }));
    await settle();
    const sent = bridge.calls.map((call) => call.command);
    expect(sent.filter((command) => command === "updater_install")).toHaveLength(1);
    expect(sent.filter((command) => command === "updater_restart")).toHaveLength(1);
  });

  test.each([
    ["a refused download", () => ({ ok: false, error: "signature mismatch at /tmp/x" })],
    ["a rejected download", () => Promise.reject(new Error("signature mismatch at /tmp/x"))],
  ])("%s shows only the fixed failure text, with a retry", async (_name, install) => {
    bridge.command("updater_check", () => ({ available: true, version: "2.1.0" }));
    bridge.command("updater_install", install);
    show(<UpdateNotice />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Download update" }));
    await settle();
    const alert = screen.getByRole("alert");
    expect(alert.textContent).not.toContain("signature");
    expect(alert.textContent).toContain("The update couldn't be installed.");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await settle();
    expect(bridge.calls.filter((call) => call.command === "updater_install")).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  test.each([
    ["nothing newer", () => ({ available: false })],
    ["no version", () => ({ available: true })],
    ["a failed check", () => Promise.reject(new Error("offline"))],
  ])("stays hidden on %s", async (_name, check) => {
    bridge.command("updater_check", check);
    const { container } = show(<UpdateNotice />);
    await settle();
    expect(container.textContent).toBe("");
  });

  test("a failed restart turns into the failure notice, and later hides it", async () => {
    bridge.command("updater_check", () => ({ available: true, version: "3.0.0" }));
    bridge.command("updater_install", () => ({ ok: true }));
    bridge.command("updater_restart", () => Promise.reject(new Error("no AppImage")));
    show(<UpdateNotice />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Download update" }));
    await settle();
    expect(screen.getByRole("status").textContent).toContain("Ovra 3.0.0 is ready.");
    fireEvent.click(screen.getByRole("button", { name: "Restart Ovra" }));
    await settle();
    expect(screen.getByRole("alert").textContent).toContain("The update couldn't be installed.");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
