import { describe, expect, test } from "vitest";
import { matchingInvite, phoneKey, samePhone, shownPhone } from "./invitePhones";

describe("a typed number is matched by its last ten digits, and only with at least eight", () => {
  test.each([
    ["+52 55 1234 5678", "5512345678"],
    ["(55) 1234-5678", "5512345678"],
    ["+1 415 555 0101", "4155550101"],
    ["1234 5678", "12345678"],
    ["123 4567", null],
    ["", null],
  ])("%s → %s", (typed, key) => expect(phoneKey(typed)).toBe(key));

  test.each([
    ["55 1234 5678", "+525512345678", true],
    ["+52 1 55 1234 5678", "+525512345678", true],
    ["1234 5678", "+525512345678", true],
    ["55 1234 5679", "+525512345678", false],
    ["234 5678", "+525512345678", false],
  ])("%s against %s: %s", (typed, invited, same) => expect(samePhone(typed, invited)).toBe(same));
});

test.each([
  ["+525512345678", "+52 55 1234 5678"],
  ["+52 55 1234 5678", "+52 55 1234 5678"],
  ["+52551234567", "+52551234567"],
  ["+5255123456789", "+5255123456789"],
  ["+14155550101", "+14155550101"],
  ["ana@example.org", "ana@example.org"],
])("a Mexican number shows in groups: %s → %s", (address, shown) => expect(shownPhone(address)).toBe(shown));

test("the invitation a refused one repeats is the pending one of the same kind", () => {
  const invites = [
    { id: "mail", kind: "email", address: "luis@example.org", status: "pending" },
    { id: "old-phone", kind: "phone", address: "+525512345678", status: "expired" },
    { id: "phone", kind: "phone", address: "+525512345678", status: "pending" },
    { id: "mail-as-phone", kind: "email", address: "5512345678", status: "pending" },
  ];
  const cases: [kind: "email" | "phone", typed: string, found: string | null][] = [
    ["email", "  Luis@Example.org ", "mail"],
    ["email", "luis@example.com", null],
    ["phone", "+52 55 1234 5678", "phone"],
    ["phone", "5512345678", "phone"],
    ["phone", "1234567", null],
  ];
  for (const [kind, typed, found] of cases) expect(matchingInvite(invites, kind, typed)?.id ?? null, typed).toBe(found);
});
