import { expect, test } from "vitest";
import { avatarColour, avatarImageSource, idHash } from "./avatar";

test.each([
  ["", 0],
  ["a", 97],
  ["ab", 97 * 31 + 98],
  // 31^6 already passes 2^32: the hash wraps as an unsigned 32-bit number.
  ["agent-7", 3_233_979_247],
])("the hash of %j", (id, expected) => {
  expect(idHash(id)).toBe(expected);
});

test.each([
  ["a", "hsl(95 80% 66%)"],
  ["ab", "hsl(215 80% 66%)"],
  [null, "var(--color-accent-cyan)"],
  ["agent-ovra", "var(--color-accent-cyan)"],
])("the colour of author %j", (id, expected) => {
  expect(avatarColour(id, "agent-ovra")).toBe(expected);
});

test.each([
  ["https://pics.example/a.png", "https://pics.example/a.png"],
  ["//pics.example/a.png", "https://pics.example/a.png"],
  ["/api/avatars/a.png", "/api/avatars/a.png"],
  ["/\\evil.example/a.png", null],
  ["javascript:alert(1)", null],
  ["data:image/svg+xml,<svg onload=alert(1)>", null],
  ["🔧", null],
  ["", null],
])("the avatar %j loads %j", (avatar, expected) => {
  expect(avatarImageSource(avatar)).toBe(expected);
});
