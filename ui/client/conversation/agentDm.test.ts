import { expect, test } from "vitest";
import { agentDmMaySend, agentDmView } from "./agentDm";

const agents = [
  { id: "a1", name: "Ovra" },
  { id: "a2", name: "Forge" },
];

test("is titled by its own title, else by both names, and lets both agents be mentioned", () => {
  expect(agentDmView({ sessionId: "s", agents })).toMatchObject({ title: "Ovra ↔ Forge", mentionable: ["a1", "a2"], attachments: false });
  expect(agentDmView({ sessionId: "s", title: "Build talk", agents }).title).toBe("Build talk");
});

test("takes a message only while nothing streams", () => {
  expect(agentDmMaySend("hi", false)).toBe(true);
  expect(agentDmMaySend("hi", true)).toBe(false);
  expect(agentDmMaySend("  ", false)).toBe(false);
});
