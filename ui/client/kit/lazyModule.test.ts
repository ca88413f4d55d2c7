import { expect, test } from "vitest";
import { lazyModule } from "./lazyModule";

test("a chunk loads once for everyone who asks, and a failed load is tried again on the next use", async () => {
  let calls = 0;
  const load = lazyModule(async () => {
    calls += 1;
    if (calls === 1) throw new Error("offline");
    return { ready: true };
  });
  const [first, second] = await Promise.allSettled([load(), load()]);
  expect([first.status, second.status, calls]).toEqual(["rejected", "rejected", 1]);
  expect(await load()).toEqual({ ready: true });
  expect(await load()).toEqual({ ready: true });
  expect(calls).toBe(2);
});
