import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, vi } from "vitest";

export interface EachTestOptions {
  /** Runs every test on Vitest's fake clock. */
  fakeTimers?: boolean;
}

/**
 * Installs a fresh fake before every test of the calling file and, after it, unmounts what
 * the test rendered and removes the fake. Call it once at the top of the file. The object
 * handed back always stands for the current test's fake, so the file can keep one name for
 * it instead of reassigning a variable in its own hooks.
 */
export function freshEachTest<T extends { remove(): void }>(install: () => T, { fakeTimers = false }: EachTestOptions = {}): T {
  let current: T | null = null;
  beforeEach(() => {
    if (fakeTimers) vi.useFakeTimers();
    current = install();
  });
  afterEach(() => {
    cleanup();
    current?.remove();
    current = null;
    if (fakeTimers) vi.useRealTimers();
  });
  return new Proxy({} as T, {
    get: (_target, key) => {
      if (!current) throw new Error("the fake exists only while a test runs");
      return Reflect.get(current, key);
    },
  });
}
