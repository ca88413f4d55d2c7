import { act, renderHook } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { AllowanceRefusedError } from "../api/errors";
import { fakeSocketsEachTest } from "../../testing/fakeWebSocket";
import { useWorkSession, type WorkSessionApi } from "./useWorkSession";
import { WORK_SESSION_REFRESH_MS } from "./workSession";

fakeSocketsEachTest({ fakeTimers: true });

const t = (key: string, values?: Readonly<Record<string, string | number>>) =>
  `${key.replace("conversation.ws.", "")}${values ? `:${values.name}` : ""}`;

test("reads the record and the transcript again every 15 seconds, and steers with what a refusal means", async () => {
  const steerWorkSession = vi.fn(async (): Promise<unknown> => ({}));
  const api: WorkSessionApi = {
    getMessages: vi.fn(async () => ({ messages: [] })),
    getSession: vi.fn(async () => ({ agent_name: "Ada" })),
    steerWorkSession,
    stopWorkSession: vi.fn(async () => ({})),
  };
  const { result } = renderHook(() => useWorkSession("w1", api, t));
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
  expect(result.current.subtitle).toBe("subtitle:Ada");
  await act(async () => {
    await vi.advanceTimersByTimeAsync(WORK_SESSION_REFRESH_MS);
  });
  expect(api.getSession).toHaveBeenCalledTimes(2);
  expect(api.getMessages).toHaveBeenCalledTimes(2);

  await act(async () => {
    expect(await result.current.steer("focus on the tests")).toEqual({ sent: true });
  });
  expect(steerWorkSession).toHaveBeenCalledWith("w1", "focus on the tests");
  steerWorkSession.mockImplementationOnce(async () => Promise.reject(new AllowanceRefusedError("", true)));
  await act(async () => {
    expect(await result.current.steer("again")).toEqual({ sent: true });
  });
  steerWorkSession.mockImplementationOnce(async () => Promise.reject(new Error("409")));
  await act(async () => {
    expect(await result.current.steer("once more")).toEqual({ sent: false, note: "steerFailed", giveBack: true });
  });
});
