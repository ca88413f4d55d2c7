import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { TeammateWhatsAppDialog } from "./TeammateWhatsAppDialog";
import { jsonReply, recordingServer, type Recorded } from "../../testing/recordingServer";

const ME = "GET /teams/t1/agents/a1/whatsapp/me";
const EXPIRES_IN = 60_000;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** Lets the answers already due settle, then moves the clock on. */
async function after(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** The dialog at the code, with the phone linked on the read given (never when null). */
async function waitingForCode(linkedOnRead: number | null) {
  let reads = 0;
  const calls = recordingServer({
    [ME]: () => {
      reads += 1;
      // The first read opens the dialog; the rest are the wait's.
      const linked = linkedOnRead !== null && reads > linkedOnRead;
      return { number: "+52 55 7000 1234", connected: true, mine: linked ? "+52 55 9000 0042" : null };
    },
    "POST /teams/t1/agents/a1/whatsapp/me/verify": () => ({ code: "123456", expires_at: Math.floor((Date.now() + EXPIRES_IN) / 1000) }),
  });
  const onClose = vi.fn();
  const view = render(<TeammateWhatsAppDialog teamId="t1" agentId="a1" agentName="Harbor" onClose={onClose} />);
  await after(0);
  fireEvent.click(screen.getByRole("button", { name: "Link my phone" }));
  await after(0);
  expect(screen.getByText(/^OVRA/).textContent).toBe("OVRA 123456");
  const waits = () => calls.filter((call: Recorded) => call.method === "GET").length - 1;
  return { view, onClose, waits };
}

test("the wait reads the link every 2.5 s and stops once the phone is linked", async () => {
  const { waits } = await waitingForCode(2);
  await after(2499);
  expect(waits()).toBe(0);
  await after(1);
  expect(waits()).toBe(1);
  await after(2500);
  expect(waits()).toBe(2);
  expect(screen.getByText(/knows it’s you/)).toBeTruthy();
  await after(10_000);
  expect(waits()).toBe(2);
});

test("an expired code reads once more, says so and waits no longer", async () => {
  const { waits } = await waitingForCode(null);
  const beats = Math.floor((EXPIRES_IN - 1) / 2500);
  await after(EXPIRES_IN - 1);
  expect([waits(), screen.queryByText("That code expired. Get a new one.")]).toEqual([beats, null]);
  await after(1);
  expect(screen.getByText("That code expired. Get a new one.")).toBeTruthy();
  expect(screen.getByRole("button", { name: "Link my phone" })).toBeTruthy();
  expect(waits()).toBe(beats + 1);
  await after(10_000);
  expect(waits()).toBe(beats + 1);
});

test.each(["close", "unmount"] as const)("the wait stops when the dialog goes (%s)", async (how) => {
  const { view, onClose, waits } = await waitingForCode(null);
  await after(2500);
  expect(waits()).toBe(1);
  if (how === "close") {
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalled();
  } else view.unmount();
  await after(10_000);
  expect(waits()).toBe(1);
});

test("WhatsApp turned off on the server is said as such, by the status and not by a 503 in the text", async () => {
  recordingServer({ [ME]: () => jsonReply(503, { detail: "Service unavailable" }) });
  const off = render(<TeammateWhatsAppDialog teamId="t1" agentId="a1" agentName="Harbor" onClose={() => undefined} />);
  await after(0);
  expect(screen.getByText("WhatsApp isn’t available on this Ovra.")).toBeTruthy();
  off.unmount();
  recordingServer({ [ME]: () => jsonReply(409, { detail: "Order 503 is not a number" }) });
  render(<TeammateWhatsAppDialog teamId="t1" agentId="a1" agentName="Harbor" onClose={() => undefined} />);
  await after(0);
  expect(screen.getByRole("alert").textContent).toBe("Order 503 is not a number");
});
