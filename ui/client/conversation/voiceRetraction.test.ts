import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { Message } from "./types";
import { retractedRowId, retractVoiceTurn, type VoiceTurn } from "./voiceRetraction";

const user = (id: number, content: string, requestId?: string): Message => ({
  id,
  role: "user",
  content,
  created_at: "",
  ...(requestId ? { request_id: requestId } : {}),
});
const reply = (id: number): Message => ({ id, role: "assistant", content: "ok", created_at: "" });
const turn: VoiceTurn = { requestId: "v1", text: "call mom", highestHeldId: 10 };

test.each<[string, Message[], VoiceTurn, number | null]>([
  ["the row carrying the turn's request id", [user(11, "call mom", "other"), user(12, "call mom", "v1")], turn, 12],
  ["by request id even with nothing held", [user(3, "call mom", "v1")], { ...turn, highestHeldId: null }, 3],
  ["never a same-text row of another send", [user(12, "call mom", "other")], turn, null],
  ["the newest same-text row above what was held", [user(11, "call mom"), user(13, "call mom")], turn, 13],
  ["nothing at or below the highest id held", [user(10, "call mom"), user(9, "call mom")], turn, null],
  ["nothing older than a reply in the page", [user(11, "call mom"), reply(12)], turn, null],
  ["nothing when no id was held", [user(11, "call mom")], { ...turn, highestHeldId: null }, null],
  ["nothing with other words", [user(11, "call dad")], turn, null],
])("%s", (_, page, voice, expected) => {
  expect(retractedRowId(page, voice)).toBe(expected);
});

describe("taking a voice turn back", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function deps(pages: Message[][], stands = () => true) {
    const log: string[] = [];
    let read = 0;
    return {
      log,
      deps: {
        sendStop: () => log.push(`stop@${Date.now()}`),
        stillStands: stands,
        newestRows: async () => pages[Math.min(read++, pages.length - 1)]!,
        deleteRow: async (id: number) => void log.push(`delete ${id}@${Date.now()}`),
        reload: () => log.push("reload"),
      },
    };
  }

  test("discards at once, at 400 ms and at 1600 ms, and deletes the row once it arrives", async () => {
    vi.setSystemTime(0);
    const { log, deps: parts } = deps([[], [], [user(11, "call mom")]]);
    retractVoiceTurn(turn, parts);
    await vi.advanceTimersByTimeAsync(2000);
    expect(log).toEqual(["stop@0", "stop@400", "delete 11@500", "reload", "stop@1600"]);
  });

  test("repeats nothing once the retraction no longer stands, and gives up after four reads", async () => {
    vi.setSystemTime(0);
    let stands = true;
    const { log, deps: parts } = deps([[]], () => stands);
    const reads = vi.spyOn(parts, "newestRows");
    retractVoiceTurn(turn, parts);
    await vi.advanceTimersByTimeAsync(100);
    stands = false;
    await vi.advanceTimersByTimeAsync(3000);
    expect(log).toEqual(["stop@0"]);
    expect(reads).toHaveBeenCalledTimes(4);
  });
});
