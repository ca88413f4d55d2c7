import { describe, expect, test } from "vitest";
import { safeWebUrl } from "./safeLink";

describe("the safe-link rule", () => {
  test.each([
    ["https://example.org/a?b=1", "https://example.org/a?b=1"],
    ["http://example.org", "http://example.org/"],
    ["  HTTPS://Example.org/x  ", "https://example.org/x"],
    ["//cdn.example.org/pic.png", "https://cdn.example.org/pic.png"],
  ])("follows the web address %j", (raw, expected) => {
    expect(safeWebUrl(raw)).toBe(expected);
  });

  test.each([
    "javascript:alert(1)",
    "JavaScript:alert(1)",
    " java\tscript:alert(1)",
    "\u0001javascript:alert(1)",
    "data:text/html,<script>alert(1)</script>",
    "vbscript:msgbox(1)",
    "file:///etc/passwd",
    "/etc/passwd",
    "relative/path",
    "mailto:a@example.org",
    "https://",
    "",
    42,
    null,
  ])("refuses %j", (raw) => {
    expect(safeWebUrl(raw)).toBeNull();
  });
});
