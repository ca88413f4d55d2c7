import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { WhatsAppLinkStep } from "./WhatsAppLinkStep";

type Answer = string | Error;

/** A status read that answers the given sequence, repeating the last answer. */
function scripted(answers: Answer[]) {
  let index = 0;
  return vi.fn(async () => {
    const answer = answers[Math.min(index, answers.length - 1)]!;
    index += 1;
    if (answer instanceof Error) throw answer;
    return { status: answer };
  });
}

function mount(statuses: Answer[], pair = vi.fn(async () => ({ status: "qr", qr: "code-1" }))) {
  const status = scripted(statuses);
  const onLinked = vi.fn();
  const view = render(
    <WhatsAppLinkStep accountId="acc" mode="dedicated" pair={pair} status={status} onLinked={onLinked} onBack={vi.fn()} onExit={vi.fn()} onRemove={vi.fn()} />,
  );
  return { status, pair, onLinked, view };
}

const phase = () => document.querySelector(".wa-link")?.getAttribute("data-phase");
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the link step's polling", () => {
  test.each([
    ["qr → connecting → open links", ["connecting", "open"], "linked", 2],
    ["qr → closed expires the code", ["closed"], "expired", 1],
    ["qr → logged_out expires the code", ["logged_out"], "expired", 1],
    ["a duplicate number fails", ["duplicate"], "failed", 1],
  ] as const)("%s", async (_name, statuses, end, reads) => {
    const { status, onLinked } = mount([...statuses]);
    await advance(0);
    expect(phase()).toBe("waiting");
    await advance(2500);
    if (reads > 1) {
      expect(phase()).toBe("scanned");
      await advance(2500);
    }
    expect(phase()).toBe(end);
    expect(status).toHaveBeenCalledTimes(reads);
    expect(onLinked).toHaveBeenCalledTimes(end === "linked" ? 1 : 0);
    // Nothing is left ticking once the step has ended.
    expect(vi.getTimerCount()).toBe(0);
    if (end === "expired") expect(screen.getByRole("button", { name: "Get a new code" })).toBeTruthy();
  });

  test("a status read that keeps failing is asked again later each time, and a success returns to the usual pace", async () => {
    const { status } = mount([new Error("Failed to fetch"), new Error("500: boom"), new Error("500: boom"), "connecting", "connecting"]);
    await advance(0);
    const readsAfter = async (ms: number) => {
      await advance(ms);
      return status.mock.calls.length;
    };
    expect(await readsAfter(2500)).toBe(1);
    expect(screen.getByText(/still trying/)).toBeTruthy();
    expect(await readsAfter(4999)).toBe(1);
    expect(await readsAfter(1)).toBe(2);
    expect(await readsAfter(9999)).toBe(2);
    expect(await readsAfter(1)).toBe(3);
    expect(await readsAfter(20000)).toBe(4);
    expect(phase()).toBe("scanned");
    expect(await readsAfter(2500)).toBe(5);
  });

  test("leaving the step clears its timer, and no read follows", async () => {
    const { status, view } = mount(["qr"]);
    await advance(0);
    expect(vi.getTimerCount()).toBe(1);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
    await advance(10000);
    expect(status).not.toHaveBeenCalled();
  });

  test("a pairing refused as already paired counts as linked", async () => {
    const { onLinked } = mount(["qr"], vi.fn(async () => Promise.reject(new Error("409: already_paired"))));
    await advance(0);
    expect(phase()).toBe("linked");
    expect(onLinked).toHaveBeenCalledTimes(1);
  });
});

describe("verifying the owner's number", () => {
  test("polling stops once the code's expiry has passed, and a new code can be asked for", async () => {
    const { apiClient } = await import("../api/apiClient");
    const { VerifyStep } = await import("./VerifyStep");
    vi.setSystemTime(new Date("2026-01-01T00:00:00Z"));
    const start = vi.spyOn(apiClient.whatsapp, "startVerification").mockImplementation(async () => ({ code: "123456", expires_at: Date.now() / 1000 + 6 }));
    const status = vi.spyOn(apiClient.whatsapp, "status").mockImplementation(async () => ({ status: "open", owner_verified: false }));
    render(<VerifyStep accountId="acc" linkedNumber="+52 1" onVerified={vi.fn()} onRelink={vi.fn()} onExit={vi.fn()} />);
    await advance(0);
    expect(screen.getByText("OVRA 123456")).toBeTruthy();
    await advance(10000);
    expect(document.querySelector(".wa-verify")?.getAttribute("data-phase")).toBe("expired");
    const reads = status.mock.calls.length;
    expect(reads).toBeLessThanOrEqual(3);
    expect(vi.getTimerCount()).toBe(0);
    await advance(20000);
    expect(status).toHaveBeenCalledTimes(reads);
    act(() => screen.getByRole("button", { name: "Get a new code" }).click());
    await advance(0);
    expect(start).toHaveBeenCalledTimes(2);
    vi.restoreAllMocks();
  });
});
