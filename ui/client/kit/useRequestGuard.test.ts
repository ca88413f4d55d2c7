import { renderHook } from "@testing-library/react";
import { expect, test } from "vitest";
import { noteSignedInUser } from "../api/signInGeneration";
import { useRequestGuard } from "./useRequestGuard";

test("only the newest job of the same scope, user and mounted screen may apply", () => {
  noteSignedInUser("user-a");
  const { result, rerender, unmount } = renderHook(({ scope }) => useRequestGuard(scope), { initialProps: { scope: "s1" } });
  const first = result.current();
  const second = result.current();
  expect([first(), second()]).toEqual([false, true]);

  rerender({ scope: "s2" });
  expect(second()).toBe(false);
  const inS2 = result.current();
  expect(inS2()).toBe(true);

  noteSignedInUser("user-b");
  expect(inS2()).toBe(false);
  const afterSignIn = result.current();
  expect(afterSignIn()).toBe(true);

  unmount();
  expect(afterSignIn()).toBe(false);
});
