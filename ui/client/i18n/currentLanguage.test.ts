import { afterEach, beforeEach, expect, test, vi } from "vitest";

async function fresh() {
  vi.resetModules();
  return import("./currentLanguage");
}

function browserSays(language: string) {
  vi.spyOn(navigator, "language", "get").mockReturnValue(language);
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

test.each([
  ["es-AR", null, "es"],
  ["pt-BR", null, "en"],
  ["en-GB", null, "en"],
  ["es-MX", "fr", "es"],
  ["es-MX", "en", "en"],
  ["en-US", "es", "es"],
])("browser %s with %j stored gives %s", async (browser, stored, expected) => {
  browserSays(browser);
  if (stored !== null) localStorage.setItem("ovra_language", stored);
  const { currentLanguage } = await fresh();
  expect(currentLanguage()).toBe(expected);
});

test("the language set by the shell wins over what is stored", async () => {
  localStorage.setItem("ovra_language", "en");
  const { currentLanguage, setCurrentLanguage } = await fresh();
  setCurrentLanguage("es");
  expect(currentLanguage()).toBe("es");
});

test("unreadable storage counts as no choice", async () => {
  browserSays("es-ES");
  vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
    throw new Error("denied");
  });
  const { currentLanguage } = await fresh();
  expect(currentLanguage()).toBe("es");
});
