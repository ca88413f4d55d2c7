import { useCallback, useEffect, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { cadenceFrom } from "./panelFormatters";
import type { SaveState } from "./useThreadContext";

export type ProbeType = "command" | "http" | "file";

/** The pulse as the form edits it: the cadence stays the text typed until it is saved. */
export interface PulseDraft {
  enabled: boolean;
  cadence: string;
  probeType: ProbeType;
  probeValue: string;
  extract: string;
  postOn: "change" | "always";
}

export interface PulseState {
  /** The form as last loaded or saved; null until the first load. */
  saved: PulseDraft | null;
  draft: PulseDraft | null;
  lastRun: string | null;
  edit: (change: Partial<PulseDraft>) => void;
  saveState: SaveState;
  save: () => void;
}

const PROBES: readonly ProbeType[] = ["command", "http", "file"];

function draftFrom(reply: unknown): { draft: PulseDraft; lastRun: string | null } {
  const body = isPlainObject(reply) ? reply : {};
  const probe = isPlainObject(body.probe) ? body.probe : {};
  const cadence = typeof body.cadence_minutes === "number" && Number.isFinite(body.cadence_minutes) ? body.cadence_minutes : 60;
  return {
    draft: {
      enabled: body.enabled === true,
      cadence: String(cadence),
      probeType: PROBES.includes(probe.type as ProbeType) ? (probe.type as ProbeType) : "command",
      probeValue: typeof probe.value === "string" ? probe.value : "",
      extract: typeof probe.extract === "string" ? probe.extract : "",
      postOn: body.post_on === "always" ? "always" : "change",
    },
    lastRun: typeof body.last_run === "string" ? body.last_run : null,
  };
}

/** What the server is sent: the typed cadence made whole and at least five minutes; an empty pattern is left out. */
export function pulseBody(draft: PulseDraft) {
  const extract = draft.extract.trim();
  return {
    enabled: draft.enabled,
    cadence_minutes: cadenceFrom(draft.cadence),
    probe: { type: draft.probeType, value: draft.probeValue, ...(extract ? { extract } : {}) },
    post_on: draft.postOn,
  };
}

/** The thread's recurring check, read the first time it is wanted and kept while the panel is open. */
export function usePulse(api: ApiClient, threadId: string | null, wanted: boolean): PulseState {
  const [saved, setSaved] = useState<PulseDraft | null>(null);
  const [draft, setDraft] = useState<PulseDraft | null>(null);
  const [lastRun, setLastRun] = useState<string | null>(null);
  const [saveState, setSaveState] = useState<SaveState>("idle");
  const [loadedFor, setLoadedFor] = useState<string | null>(null);
  const begin = useRequestGuard(threadId);

  useEffect(() => {
    if (!wanted || !threadId || loadedFor === threadId) return;
    setLoadedFor(threadId);
    setSaved(null);
    setDraft(null);
    setSaveState("idle");
    const current = begin();
    const apply = (reply: unknown) => {
      if (!current()) return;
      const read = draftFrom(reply);
      setSaved(read.draft);
      setDraft(read.draft);
      setLastRun(read.lastRun);
    };
    api.getHeartbeat(threadId).then(apply, () => apply(undefined));
  }, [api, threadId, wanted, loadedFor, begin]);

  const save = useCallback(() => {
    if (!threadId || !draft) return;
    const current = begin();
    setSaveState("saving");
    api.setHeartbeat(threadId, pulseBody(draft)).then(
      (reply) => {
        if (!current()) return;
        const read = draftFrom(reply);
        setSaved(read.draft);
        setDraft(read.draft);
        setLastRun(read.lastRun);
        setSaveState("saved");
      },
      () => current() && setSaveState("failed"),
    );
  }, [api, threadId, draft, begin]);

  const edit = useCallback((change: Partial<PulseDraft>) => {
    setDraft((current) => (current ? { ...current, ...change } : current));
    setSaveState("idle");
  }, []);

  return { saved, draft, lastRun, edit, saveState, save };
}
