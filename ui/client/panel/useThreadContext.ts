import { useCallback, useEffect, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";

export interface ThreadContext {
  instructions: string;
  files: string[];
}

const EMPTY: ThreadContext = { instructions: "", files: [] };

function contextFrom(reply: unknown): ThreadContext {
  if (!isPlainObject(reply)) return EMPTY;
  return {
    instructions: typeof reply.instructions === "string" ? reply.instructions : "",
    files: Array.isArray(reply.files) ? reply.files.filter((file): file is string => typeof file === "string") : [],
  };
}

export type SaveState = "idle" | "saving" | "saved" | "failed";

export interface ThreadContextState {
  /** What the server holds; null while loading. */
  saved: ThreadContext | null;
  /** The instructions as edited, kept while the panel is open. */
  draft: string;
  setDraft: (text: string) => void;
  saveState: SaveState;
  saveInstructions: () => void;
  /** Attaches or detaches one file and saves at once, with the instructions as saved. */
  toggleFile: (path: string) => void;
}

/**
 * The standing context of one thread, shared by the Context tab and the file stars. A
 * load that fails counts as an empty context; a failed save keeps the edits.
 */
export function useThreadContext(api: ApiClient, threadId: string | null): ThreadContextState {
  const [saved, setSaved] = useState<ThreadContext | null>(null);
  const [draft, setDraft] = useState("");
  const [saveState, setSaveState] = useState<SaveState>("idle");
  const begin = useRequestGuard(threadId);
  // Saving the instructions and toggling a file are separate jobs: neither drops the other's answer.
  const beginSave = useRequestGuard(threadId);
  const beginToggle = useRequestGuard(threadId);

  useEffect(() => {
    setSaved(null);
    setDraft("");
    setSaveState("idle");
    if (!threadId) return;
    const current = begin();
    const apply = (context: ThreadContext) => {
      if (!current()) return;
      setSaved(context);
      setDraft(context.instructions);
    };
    api.getThreadContext(threadId).then((reply) => apply(contextFrom(reply)), () => apply(EMPTY));
  }, [api, threadId, begin]);

  const store = useCallback(
    (next: ThreadContext, current: () => boolean, onDone: (ok: boolean) => void) => {
      if (!threadId) return;
      api.setThreadContext(threadId, { ...next }).then(
        (reply) => {
          if (!current()) return;
          setSaved(isPlainObject(reply) ? contextFrom(reply) : next);
          onDone(true);
        },
        () => current() && onDone(false),
      );
    },
    [api, threadId],
  );

  const saveInstructions = useCallback(() => {
    if (!saved) return;
    setSaveState("saving");
    store({ instructions: draft, files: saved.files }, beginSave(), (ok) => setSaveState(ok ? "saved" : "failed"));
  }, [saved, draft, store, beginSave]);

  const toggleFile = useCallback(
    (path: string) => {
      if (!saved) return;
      const files = saved.files.includes(path) ? saved.files.filter((file) => file !== path) : [...saved.files, path];
      store({ instructions: saved.instructions, files }, beginToggle(), () => undefined);
    },
    [saved, store, beginToggle],
  );

  const edit = useCallback((text: string) => {
    setDraft(text);
    setSaveState("idle");
  }, []);

  return { saved, draft, setDraft: edit, saveState, saveInstructions, toggleFile };
}
