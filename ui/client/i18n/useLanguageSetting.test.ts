import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { deferred } from "../../testing/fakeTransport";
import { currentLanguage } from "./currentLanguage";
import { useLanguageSetting, type AccountSettings } from "./useLanguageSetting";

function account(read: Promise<unknown>) {
  const saves: Record<string, unknown>[] = [];
  const pending: { resolve: () => void; reject: (error: Error) => void }[] = [];
  const settings: AccountSettings = {
    getSettings: () => read,
    updateSettings: (changes) => {
      saves.push(changes);
      return new Promise<void>((resolve, reject) => pending.push({ resolve, reject }));
    },
  };
  return { settings, saves, pending };
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("lang");
  vi.spyOn(navigator, "language", "get").mockReturnValue("en-US");
});
afterEach(() => vi.restoreAllMocks());

describe("starting up", () => {
  test("the remembered choice is written only after the account was read", async () => {
    const read = deferred<unknown>();
    const { settings, saves } = account(read.promise);
    const { result } = renderHook(() => useLanguageSetting(settings));

    expect(result.current).toMatchObject({ language: "en", instanceLanguage: "en", loaded: false });
    expect(document.documentElement.lang).toBe("en");
    expect(localStorage.getItem("ovra_language")).toBeNull();

    await act(async () => read.resolve({ language: "es", instance_language: "es" }));

    expect(result.current).toMatchObject({ language: "es", instanceLanguage: "es", loaded: true });
    expect(localStorage.getItem("ovra_language")).toBe("es");
    expect(document.documentElement.lang).toBe("es");
    expect(currentLanguage()).toBe("es");
    expect(saves).toEqual([]);
  });

  test("an account without a language is given the one in use", async () => {
    localStorage.setItem("ovra_language", "es");
    const { settings, saves } = account(Promise.resolve({ language: "pt", instance_language: "xx" }));
    const { result } = renderHook(() => useLanguageSetting(settings));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current).toMatchObject({ language: "es", instanceLanguage: "en" });
    expect(saves).toEqual([{ language: "es" }]);
  });

  test("a failed read still ends loading and keeps the language", async () => {
    const { settings } = account(Promise.reject(new Error("offline")));
    const { result } = renderHook(() => useLanguageSetting(settings));
    await waitFor(() => expect(result.current.loaded).toBe(true));
    expect(result.current.language).toBe("en");
    expect(localStorage.getItem("ovra_language")).toBe("en");
  });
});

describe("changing the language", () => {
  test("switches only once the account saved it, and a failed save keeps the old one", async () => {
    const { settings, pending } = account(Promise.resolve({ language: "en" }));
    const { result } = renderHook(() => useLanguageSetting(settings));
    await waitFor(() => expect(result.current.loaded).toBe(true));

    let change!: Promise<void>;
    act(() => {
      change = result.current.setLanguage("es");
    });
    expect(result.current.language).toBe("en");
    await act(async () => {
      pending[0]!.reject(new Error("unreachable"));
      await expect(change).rejects.toThrow("unreachable");
    });
    expect(result.current.language).toBe("en");

    act(() => {
      change = result.current.setLanguage("es");
    });
    await act(async () => {
      pending[1]!.resolve();
      await change;
    });
    expect(result.current.language).toBe("es");
    expect(localStorage.getItem("ovra_language")).toBe("es");
  });

  test.each([
    ["succeeds", "en", "es"],
    ["fails", "es", "es"],
  ])("a change saving while the account is read wins unless it %s", async (outcome, accountSays, expected) => {
    const read = deferred<unknown>();
    const { settings, pending } = account(read.promise);
    const { result } = renderHook(() => useLanguageSetting(settings));

    let change!: Promise<void>;
    act(() => {
      change = result.current.setLanguage("es");
    });
    await act(async () => read.resolve({ language: accountSays }));
    expect(result.current.language).toBe("en");

    await act(async () => {
      if (outcome === "succeeds") pending[0]!.resolve();
      else pending[0]!.reject(new Error("unreachable"));
      await change.catch(() => undefined);
    });
    expect(result.current.language).toBe(expected);
  });

  test("the instance language switches at once and back when its save fails", async () => {
    const { settings, pending, saves } = account(Promise.resolve({}));
    const { result } = renderHook(() => useLanguageSetting(settings));
    await waitFor(() => expect(result.current.loaded).toBe(true));

    let change!: Promise<void>;
    act(() => {
      change = result.current.setInstanceLanguage("es");
    });
    expect(result.current.instanceLanguage).toBe("es");
    await act(async () => {
      pending.at(-1)!.reject(new Error("unreachable"));
      await expect(change).rejects.toThrow("unreachable");
    });
    expect(result.current.instanceLanguage).toBe("en");
    expect(saves.at(-1)).toEqual({ instance_language: "es" });
  });
});
