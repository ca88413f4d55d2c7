import { expect, test } from "vitest";
import { requestOf } from "../api/operation";
import { readLink } from "./AgentEditor";

test.each([
  ["deleteAgent", { parameters: ["a/b"], query: { reassign_to: "x&y=z" } }, "/agents/a%2Fb?reassign_to=x%26y%3Dz"],
  ["getTemplate", { parameters: ["../me"] }, "/templates/..%2Fme"],
  ["estimateTemplate", { parameters: ["front desk"] }, "/templates/front%20desk/estimate"],
  ["patchRoutine", { parameters: ["agent-1", "own/2?x"] }, "/agents/agent-1/routine/own%2F2%3Fx"],
  ["getAgentDoc", { parameters: ["agent-1", "a#b"] }, "/agents/agent-1/docs/a%23b"],
])("%s encodes every path part", (name, call, path) => {
  expect(requestOf(name, call).path).toBe(path);
});

test.each([
  [{ linked: false }, null],
  [{ linked: true, template: { slug: "front-desk" }, version: 2 }, "front-desk"],
  [{ linked: true, template: { slug: "front-desk" }, version: "2" }, "failure"],
  [{ linked: true, template: { slug: "front-desk" }, version: 2.5 }, "failure"],
  [{ linked: true, version: 2 }, "failure"],
  [{}, "failure"],
  [null, "failure"],
])("the template link %j reads as %s", (raw, read) => {
  let outcome: string | null;
  try {
    outcome = readLink(raw)?.slug ?? null;
  } catch {
    outcome = "failure";
  }
  expect(outcome).toBe(read);
});
