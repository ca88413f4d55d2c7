import { expect, test } from "vitest";
import { setupLink } from "./setupLink";

test.each([
  ["https://chromewebstore.google.com/detail/x", "https://chromewebstore.google.com/detail/x"],
  ["HTTPS://example.com/", "HTTPS://example.com/"],
  ["http://example.com/", null],
  ["javascript:alert(1)", null],
  ["//example.com/x", null],
  ["", null],
  [42, null],
])("%s is followed as %s", (url, link) => {
  expect(setupLink(url)).toBe(link);
});
