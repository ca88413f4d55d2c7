import { act, renderHook } from "@testing-library/react";
import { expect, test } from "vitest";
import { noteSignedInUser } from "./signInGeneration";
import { useSignInGeneration } from "./useSignInGeneration";

test("moves on only when a different user is read", () => {
  noteSignedInUser("u1");
  const { result, unmount } = renderHook(() => useSignInGeneration());
  const start = result.current;
  act(() => noteSignedInUser("u1"));
  expect(result.current).toBe(start);
  act(() => noteSignedInUser("u2"));
  expect(result.current).toBe(start + 1);
  unmount();
});
