import { describe, expect, test } from "vitest";
import { ApiError } from "../api/errors";
import { translate } from "../i18n/translate";
import { localServerMessage, refusalDetail, serverSentence } from "./serverMessage";

const es = (key: string, values?: Record<string, string | number>) => translate("es", key, values);

describe("a server sentence in the person's language", () => {
  const candidates = [{ key: "connect.setup.notMcp", values: { host: "x.example" } }];
  const fallback = { key: "connect.setup.blocked" };

  test.each([
    ["x.example answered, but not as an MCP server. Nothing was saved.", "x.example respondió, pero no como un servidor MCP. No se guardó nada."],
    ["x.example answered, but not as an MCP server. Nothing was saved", es("connect.setup.blocked")],
    ["y.example answered, but not as an MCP server. Nothing was saved.", es("connect.setup.blocked")],
    ["", es("connect.setup.blocked")],
  ])("%s shows %s", (sentence, shown) => {
    expect(localServerMessage(sentence, candidates, es, fallback)).toBe(shown);
  });

  test("the server's sentence is the refusal less its status", () => {
    expect(serverSentence(new ApiError("422: Nope. Really.", 422))).toBe("Nope. Really.");
    expect(serverSentence(new Error("422: Nope."))).toBe("");
  });
});

test.each([
  ["a refusal with the server's words", new ApiError("409: Taken", 409, undefined, "That name is taken."), "That name is taken."],
  ["a refusal without them", new ApiError("API error: 500", 500), "Try again."],
  ["a lost answer", new TypeError("Failed to fetch"), "Try again."],
])("a failure's text for %s", (_, failure, text) => {
  expect(refusalDetail(failure, "Try again.")).toBe(text);
});
