import { expect, test } from "vitest";
import { busyList } from "./busyList";

test.each([
  [[], "en", ""],
  [["turn"], "en", "a reply in progress"],
  [["turn", "terminal", "later-kind"], "en", "a reply in progress, an open ovra terminal, and later-kind"],
  [["approval", "process"], "es", "una pregunta que espera tu respuesta y algo que un agente dejó en ejecución"],
] as const)("%j in %s reads %j", (kinds, language, text) => {
  expect(busyList(kinds, language)).toBe(text);
});
