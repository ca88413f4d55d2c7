import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import type { Language } from "../i18n/types";
import { callOutcome } from "./activityWords";
import type { ActivityCall } from "./records";

const call = (fields: Partial<ActivityCall>): ActivityCall => ({
  call_id: "1",
  at: "",
  server_id: "s",
  server_name: "Tracker",
  agent_id: "a",
  tool_name: "t",
  kind: "read",
  mode: "always",
  attended: false,
  state: "ok",
  detail: null,
  approval_status: null,
  ...fields,
});

describe("what happened to a call", () => {
  test.each<[Partial<ActivityCall>, Language, string]>([
    [{ state: "ok" }, "en", "ran"],
    [{ state: "error" }, "en", "failed"],
    [{ state: "warped" }, "en", "warped"],
    [{ state: "refused", detail: "never" }, "en", "refused · not allowed for Forge"],
    [{ state: "refused", detail: "capped" }, "en", "refused · held back by Forge's tool limit"],
    [{ state: "refused", detail: "permissions unavailable" }, "es", "rechazada · permisos no disponibles"],
    [{ state: "refused", detail: "novel" }, "en", "refused"],
    [{ state: "awaiting_approval", approval_status: "pending" }, "en", "waiting"],
    [{ state: "awaiting_approval", approval_status: "rejected" }, "en", "waiting · approval: rejected"],
    [{ state: "awaiting_approval", approval_status: "rejected" }, "es", "aprobación: rechazada"],
    [{ state: "awaiting_approval", approval_status: "mulling" }, "en", "waiting · approval: mulling"],
    [{ state: "awaiting_approval", approval_status: "failed" }, "en", "We couldn’t confirm the result. Check the app before trying again."],
  ])("%o in %s reads %s", (fields, language, expected) => {
    expect(callOutcome(call(fields), "Forge", language, (key, values) => translate(language, key, values))).toBe(expected);
  });
});
