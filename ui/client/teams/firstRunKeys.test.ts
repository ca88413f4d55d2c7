import { beforeEach, expect, test } from "vitest";
import { markWelcomeSeen, pendingWelcomeKey, takePendingWelcome } from "./firstRunKeys";

beforeEach(() => localStorage.clear());

test("a welcome left at sign-up is read once for the same address, whatever its case and spaces, and goes as it is read", () => {
  localStorage.setItem(pendingWelcomeKey("ana@example.org"), JSON.stringify({ teamId: "team-crew", extra: 1 }));
  expect(localStorage.getItem("ovra_first_run_pending:ana@example.org")).not.toBeNull();
  expect(takePendingWelcome("bea@example.org")).toBeNull();
  expect(takePendingWelcome("  Ana@Example.org ")).toBe("team-crew");
  expect(takePendingWelcome("ana@example.org")).toBeNull();
});

test.each([["not json"], [JSON.stringify({ teamId: "" })], [JSON.stringify(["team-crew"])]])("an unreadable record %s shows nothing and is removed", (text) => {
  localStorage.setItem(pendingWelcomeKey("ana@example.org"), text);
  expect(takePendingWelcome("ana@example.org")).toBeNull();
  expect(localStorage.length).toBe(0);
});

test("a team's welcome shows once per user", () => {
  expect([markWelcomeSeen("u1", "t1"), markWelcomeSeen("u1", "t1"), markWelcomeSeen("u2", "t1"), markWelcomeSeen("u1", "t2")]).toEqual([true, false, true, true]);
  expect(localStorage.getItem("ovra_first_run_seen:u1:t1")).toBe("1");
});
