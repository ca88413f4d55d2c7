import { act, renderHook } from "@testing-library/react";
import { expect, test } from "vitest";
import { setCurrentLanguage } from "../../client/i18n/currentLanguage";
import { useDocumentLanguage } from "./useDocumentLanguage";

test("follows the root element's language as it changes", async () => {
  setCurrentLanguage("es");
  document.documentElement.removeAttribute("lang");
  const { result, unmount } = renderHook(() => useDocumentLanguage());
  expect(result.current).toBe("es");

  for (const [lang, expected] of [
    ["en-GB", "en"],
    ["es-MX", "es"],
    ["de", "en"],
  ] as const) {
    await act(async () => {
      document.documentElement.setAttribute("lang", lang);
      await Promise.resolve();
    });
    expect(result.current, lang).toBe(expected);
  }
  unmount();
});
