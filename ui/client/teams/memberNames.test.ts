import { expect, test } from "vitest";
import { initials as teamInitials } from "../shell/shellRows";
import { initials, memberName } from "./memberNames";

test.each([
  [{ name: "Ana Rivera", display_name: "Ana", email: "ana@example.org" }, "Ana Rivera"],
  [{ name: "  ", display_name: "Ana", email: "ana@example.org" }, "Ana"],
  [{ name: null, display_name: "", email: "ana@example.org" }, "ana@example.org"],
  [{}, ""],
])("a member's shown name: %j", (member, name) => expect(memberName(member)).toBe(name));

test.each([
  ["Ana Rivera Gil", "AR", "AG"],
  ["ana", "A", "A"],
  ["  élan  vital ", "ÉV", "ÉV"],
  ["😀 Crew", "😀C", "😀C"],
  ["", "?", "?"],
])("initials of %j: a member %s, a team %s", (name, member, team) => {
  expect(initials(name)).toBe(member);
  expect(teamInitials(name)).toBe(team);
});
