import { useCallback, useEffect, useRef, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { useRequestGuard } from "../../client/kit/useRequestGuard";
import { configSave, edgeCall, readReply, settle } from "../desktopCommands";
import { translateDesktop } from "../i18n/translateDesktop";
import { useDesktopStatusContext } from "../status/desktopStatusContext";
import { useRestartCoordinatorContext } from "../status/restartCoordinatorContext";
import type { RestartState } from "../status/restartTable";
import { changeDraft, schemaRows, type ConfigValues, type SchemaRow } from "./configSchema";

export type SaveState =
  | { kind: "idle" }
  | { kind: "saving" }
  | { kind: "saved"; problem?: string }
  | { kind: "refused"; message: string };

export interface ConfigEditor {
  schema: SchemaRow[];
  values: ConfigValues;
  draft: ConfigValues;
  loadError: string | null;
  save: SaveState;
  restart: RestartState;
  change(key: string, value: unknown): void;
  submit(): Promise<void>;
  applyNow(): void;
  discard(): void;
}

/**
 * The agent's configuration as an editable draft. Saving goes through the consent
 * command, which asks the person first when the change widens what agents may do; a
 * declined or refused save keeps the draft, a successful one clears it and reloads.
 */
export function useConfigEditor(): ConfigEditor {
  const { connected } = useDesktopStatusContext();
  const restarts = useRestartCoordinatorContext();
  const [schema, setSchema] = useState<SchemaRow[]>([]);
  const [values, setValues] = useState<ConfigValues>({});
  const [draft, setDraft] = useState<ConfigValues>({});
  const [loadError, setLoadError] = useState<string | null>(null);
  const [save, setSave] = useState<SaveState>({ kind: "idle" });
  // Loads and saves each keep their own guard, so a save does not void the load it starts.
  const beginLoad = useRequestGuard();
  const beginSave = useRequestGuard();

  const load = useCallback(async () => {
    const current = beginLoad();
    const read = await settle(edgeCall("config.get"), translateDesktop("desktop.settings.readFailed"));
    if (!current()) return;
    if (read.kind === "refused") {
      setLoadError(read.message);
      return;
    }
    if (read.kind !== "success") return;
    setLoadError(null);
    setSchema(schemaRows(read.reply.schema));
    setValues(isPlainObject(read.reply.values) ? read.reply.values : {});
  }, [beginLoad]);

  useEffect(() => {
    if (connected === true) void load();
  }, [connected, load]);

  const change = useCallback(
    (key: string, value: unknown) => setDraft((current) => changeDraft(current, values, key, value)),
    [values],
  );

  const draftRef = useRef(draft);
  draftRef.current = draft;
  const submit = useCallback(async () => {
    const changes = draftRef.current;
    if (Object.keys(changes).length === 0) return;
    const current = beginSave();
    setSave({ kind: "saving" });
    let reply: unknown;
    try {
      reply = await configSave(changes);
    } catch {
      reply = { ok: false };
    }
    if (!current()) return;
    const read = readReply(reply, translateDesktop("desktop.settings.notSaved"));
    if (read.kind === "cancelled") {
      setSave({ kind: "idle" });
      return;
    }
    if (read.kind === "refused") {
      setSave({ kind: "refused", message: read.message });
      return;
    }
    const answer = isPlainObject(reply) ? reply : {};
    setDraft({});
    setSave(typeof answer.problem === "string" ? { kind: "saved", problem: answer.problem } : { kind: "saved" });
    void load();
    if (Array.isArray(answer.restart)) {
      restarts.request(answer.restart.filter((key): key is string => typeof key === "string"));
    }
  }, [beginSave, load, restarts]);

  const discard = useCallback(() => setDraft({}), []);

  return {
    schema,
    values,
    draft,
    loadError,
    save,
    restart: restarts.state,
    change,
    submit,
    applyNow: restarts.applyNow,
    discard,
  };
}
