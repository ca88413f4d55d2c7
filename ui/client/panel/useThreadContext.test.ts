import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import type { ApiClient } from "../api/apiClient";
import { useThreadContext, type ThreadContext } from "./useThreadContext";

/** A server whose context writes wait until the test answers them, one by one. */
function slowServer(stored: ThreadContext) {
  const pending: { body: ThreadContext; answer: (ok: boolean) => void }[] = [];
  const api = {
    getThreadContext: vi.fn(async () => stored),
    setThreadContext: vi.fn(
      (_id: string, body: ThreadContext) =>
        new Promise((resolve, reject) => pending.push({ body, answer: (ok) => (ok ? resolve(body) : reject(new Error("refused"))) })),
    ),
  };
  return { api: api as unknown as ApiClient, pending };
}

async function loaded(stored: ThreadContext) {
  const server = slowServer(stored);
  const hook = renderHook(() => useThreadContext(server.api, "t1"));
  await waitFor(() => expect(hook.result.current.saved).not.toBeNull());
  return { ...server, hook };
}

const settle = () => act(async () => undefined);

describe("context writes", () => {
  test("two quick stars are written one after the other, and both stay", async () => {
    const { hook, pending } = await loaded({ instructions: "Brief", files: [] });
    act(() => hook.result.current.toggleFile("a.md"));
    act(() => hook.result.current.toggleFile("b.md"));
    await settle();
    expect(pending.map((write) => write.body)).toEqual([{ instructions: "Brief", files: ["a.md"] }]);
    await act(async () => pending[0]!.answer(true));
    await settle();
    expect(pending[1]?.body).toEqual({ instructions: "Brief", files: ["a.md", "b.md"] });
    await act(async () => pending[1]!.answer(true));
    expect(hook.result.current.saved?.files).toEqual(["a.md", "b.md"]);
  });

  test("instructions saved while a star is on its way carry the starred file", async () => {
    const { hook, pending } = await loaded({ instructions: "Old", files: ["keep.md"] });
    act(() => hook.result.current.toggleFile("new.md"));
    act(() => hook.result.current.setDraft("New"));
    act(() => hook.result.current.saveInstructions());
    await settle();
    await act(async () => pending[0]!.answer(true));
    await settle();
    expect(pending[1]?.body).toEqual({ instructions: "New", files: ["keep.md", "new.md"] });
    await act(async () => pending[1]!.answer(true));
    expect(hook.result.current.saveState).toBe("saved");
  });

  test("a refused write leaves the next one building on what the server still holds", async () => {
    const { hook, pending } = await loaded({ instructions: "", files: ["x.md"] });
    act(() => hook.result.current.toggleFile("y.md"));
    act(() => hook.result.current.toggleFile("z.md"));
    await settle();
    await act(async () => pending[0]!.answer(false));
    await settle();
    expect(pending[1]?.body).toEqual({ instructions: "", files: ["x.md", "z.md"] });
  });
});
