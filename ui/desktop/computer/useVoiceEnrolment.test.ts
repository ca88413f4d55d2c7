import { act, renderHook } from "@testing-library/react";
import { expect, test } from "vitest";
import { installFakePageBridge } from "../../testing/fakePageBridge";
import { freshEachTest } from "../../testing/freshEachTest";
import { useVoiceEnrolment } from "./useVoiceEnrolment";

const bridge = freshEachTest(installFakePageBridge);

function pendingReply() {
  let resolve!: (value: unknown) => void;
  bridge.command("voice_enroll", () => new Promise((done) => (resolve = done)));
  return (value: unknown) => act(async () => resolve(value));
}

const cancels = () => bridge.ops().filter((op) => op === "voice.enroll.cancel").length;

test("a cancel between prompts is repeated by the next prompt, and the cancelled reply ends idle", async () => {
  const answer = pendingReply();
  const { result } = renderHook(() => useVoiceEnrolment());
  let done!: Promise<void>;
  act(() => {
    done = result.current.start("Ana");
  });
  await act(async () => undefined);
  act(() => bridge.event({ event: "voice.enroll.prompt", prompt: "The sun is warm." }));
  expect(result.current.state).toEqual({ kind: "running", prompt: "The sun is warm." });
  act(() => result.current.cancel());
  expect(cancels()).toBe(1);
  act(() => bridge.event({ event: "voice.enroll.prompt", prompt: "Second line." }));
  expect(cancels()).toBe(2);
  expect(result.current.state).toEqual({ kind: "running", prompt: "The sun is warm." });
  await answer({ ok: false, error: "Cancelled" });
  await act(async () => done);
  expect(result.current.state).toEqual({ kind: "idle" });
  expect(bridge.listeners()).toBe(0);
});

test.each([
  [{ ok: true }, { kind: "done" }],
  [{ ok: true, cancelled: true }, { kind: "idle" }],
  [{ ok: false, error: "Cancelled" }, { kind: "failed", message: "Cancelled" }],
  [{ ok: false }, { kind: "failed", message: "Registering your voice didn't finish." }],
])("without a cancel, the reply %j ends %j", async (reply, state) => {
  bridge.command("voice_enroll", () => reply);
  const { result } = renderHook(() => useVoiceEnrolment());
  await act(async () => result.current.start("Ana"));
  expect(result.current.state).toEqual(state);
});

test("a rejected command ends with the could-not-start text", async () => {
  bridge.command("voice_enroll", () => Promise.reject(new Error("not granted")));
  const { result } = renderHook(() => useVoiceEnrolment());
  await act(async () => result.current.start("Ana"));
  expect(result.current.state).toEqual({ kind: "failed", message: "Registering your voice couldn't start." });
});
