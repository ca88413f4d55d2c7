import { act, cleanup, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { ApiError } from "../api/errors";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { ApprovalStore } from "./ApprovalStore";
import { ApprovalStoreContext } from "./approvalStoreContext";
import { APPROVAL_TIMEOUT_MS } from "./timeLimit";
import type { ApprovalInboxItem, ApprovalsService } from "./types";
import { useApprovalTracker } from "./useApprovalTracker";

const item: ApprovalInboxItem = { action_id: "a-1", tool_name: "message_send", description: "Book", session_id: "s-1" };

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function tracked(service: ApprovalsService, store = new ApprovalStore()) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <ApprovalStoreContext.Provider value={store}>{children}</ApprovalStoreContext.Provider>
  );
  return renderHook(() => useApprovalTracker({ id: "a-1", service, item, scope: '["session","s-1"]' }), { wrapper });
}

describe("the tracker's clocks", () => {
  test("a decision without an answer for 20 s is unconfirmed, and its late answer still settles it", async () => {
    let answer: (reply: unknown) => void = () => {};
    const service = {
      getApproval: vi.fn<ApprovalsService["getApproval"]>(),
      settleApproval: vi.fn<ApprovalsService["settleApproval"]>(() => new Promise((resolve) => (answer = resolve))),
    };
    const { result } = tracked(service);
    act(() => result.current.settle("a-1", "approve"));
    expect(result.current.phase).toBe("sending");
    await act(async () => vi.advanceTimersByTimeAsync(APPROVAL_TIMEOUT_MS - 1));
    expect(result.current.phase).toBe("sending");
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(result.current.phase).toBe("unknown");
    expect(result.current.status?.text).toBe("approvals.unknown");
    await act(async () => answer({ settled: "approved" }));
    expect(result.current.phase).toBe("done");
    expect(service.settleApproval).toHaveBeenCalledTimes(1);
    expect(service.getApproval).not.toHaveBeenCalled();
  });

  test("a read that takes longer than 20 s fails, and its late answer is dropped", async () => {
    let answer: (reply: unknown) => void = () => {};
    const service = {
      getApproval: vi.fn<ApprovalsService["getApproval"]>(() => new Promise((resolve) => (answer = resolve))),
      settleApproval: vi.fn<ApprovalsService["settleApproval"]>(),
    };
    const { result } = tracked(service);
    act(() => result.current.check());
    expect(result.current.phase).toBe("checking");
    await act(async () => vi.advanceTimersByTimeAsync(APPROVAL_TIMEOUT_MS));
    expect(result.current.phase).toBe("unavailable");
    await act(async () => answer({ ...item, id: "a-1", status: "pending", details: {} }));
    expect(result.current.phase).toBe("unavailable");
  });

  test("a read answered after its approval left the screen is read again when the approval comes back", async () => {
    const answers: ((reply: unknown) => void)[] = [];
    const service = {
      getApproval: vi.fn<ApprovalsService["getApproval"]>(() => new Promise((resolve) => answers.push(resolve))),
      settleApproval: vi.fn<ApprovalsService["settleApproval"]>(),
    };
    const pending = { ...item, id: "a-1", status: "pending", details: {} };
    const store = new ApprovalStore();
    const first = tracked(service, store);
    await act(async () => first.result.current.check());
    first.unmount();
    await act(async () => answers[0](pending));
    expect(store.get("a-1")?.phase).toBe("checking");

    const back = tracked(service, store);
    await act(async () => {});
    expect(service.getApproval).toHaveBeenCalledTimes(2);
    await act(async () => answers[1](pending));
    expect(back.result.current.phase).toBe("ready");
    await act(async () => vi.advanceTimersByTimeAsync(APPROVAL_TIMEOUT_MS));
    expect(back.result.current.phase).toBe("ready");
  });

  interface Read {
    resolve: (reply: unknown) => void;
    reject: (error: unknown) => void;
    onUnauthorized?: () => void;
  }
  const late: [string, (read: Read) => void][] = [
    ["an answer", (read) => read.resolve({ ...item, id: "a-1", status: "expired", details: {} })],
    ["a 404", (read) => read.reject(new ApiError("404: gone", 404))],
    ["a network failure", (read) => read.reject(new TypeError("Failed to fetch"))],
    ["an expired sign-in", (read) => read.onUnauthorized?.()],
  ];
  test.each(late)("%s coming after its approval left the screen changes nothing, and the approval is read again on return", async (_name, finish) => {
    const reads: Read[] = [];
    const service = {
      getApproval: vi.fn<ApprovalsService["getApproval"]>(
        (_id, onUnauthorized) => new Promise((resolve, reject) => reads.push({ resolve, reject, onUnauthorized })),
      ),
      settleApproval: vi.fn<ApprovalsService["settleApproval"]>(),
    };
    const store = new ApprovalStore();
    const inbox = { filterInbox: vi.fn(), reload: vi.fn() };
    store.observe(inbox);
    const first = tracked(service, store);
    await act(async () => first.result.current.check());
    const left = store.get("a-1");
    first.unmount();
    await act(async () => finish(reads[0]!));
    expect(store.get("a-1")).toBe(left);
    expect(inbox.filterInbox).not.toHaveBeenCalled();
    expect(inbox.reload).not.toHaveBeenCalled();

    const back = tracked(service, store);
    await act(async () => {});
    expect(service.getApproval).toHaveBeenCalledTimes(2);
    await act(async () => reads[1]!.resolve({ ...item, id: "a-1", status: "pending", details: {} }));
    expect(back.result.current.phase).toBe("ready");
  });
});
