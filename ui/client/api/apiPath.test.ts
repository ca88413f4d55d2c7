import { expect, test } from "vitest";
import { p, withQuery } from "./apiPath";

test.each([
  ["plain", "s1", "/sessions/s1/messages"],
  ["a slash", "a/b", "/sessions/a%2Fb/messages"],
  ["a query and fragment", "x?y#z", "/sessions/x%3Fy%23z/messages"],
  ["a percent sign", "100%", "/sessions/100%25/messages"],
  ["dots inside a name", "a..b", "/sessions/a..b/messages"],
  ["three dots", "...", "/sessions/.../messages"],
  ["a number", 42, "/sessions/42/messages"],
])("encodes a parameter with %s", (_case, value, expected) => {
  expect(p`/sessions/${value}/messages`).toBe(expected);
});

test.each([".", "..", "", "%2e", "%2E%2e", ".%2E", "%252e%252e", "%25252e"])(
  "refuses %j, which is or decodes to a dot segment or nothing",
  (value) => {
    expect(() => p`/agents/${value}`).toThrow(TypeError);
  },
);

test("adds only the query members that have a value", () => {
  expect(withQuery("/m", { limit: 20, before: undefined, q: "a b&c", other: null })).toBe("/m?limit=20&q=a+b%26c");
  expect(withQuery("/m", {})).toBe("/m");
  expect(withQuery("/m?x=1", { y: true })).toBe("/m?x=1&y=true");
});
