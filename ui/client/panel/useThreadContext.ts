import { useCallback, useEffect, useRef, useState } from "react";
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
  // Every write sends the whole context, so writes go one at a time and each is built
  // from what the server answered to the one before: two quick stars both stay, and
  // instructions saved during a toggle carry the toggled files.
  const latest = useRef<ThreadContext | null>(null);
  const writes = useRef<Promise<void>>(Promise.resolve());
  const thread = useRef(threadId);
  thread.current = threadId;

  useEffect(() => {
    latest.current = null;
    writes.current = Promise.resolve();
    setSaved(null);
    setDraft("");
    setSaveState("idle");
    if (!threadId) return;
    const current = begin();
    const apply = (context: ThreadContext) => {
      if (!current()) return;
      latest.current = context;
      setSaved(context);
      setDraft(context.instructions);
    };
    api.getThreadContext(threadId).then((reply) => apply(contextFrom(reply)), () => apply(EMPTY));
  }, [api, threadId, begin]);

  const store = useCallback(
    (change: (base: ThreadContext) => ThreadContext, onDone: (ok: boolean) => void) => {
      const forThread = threadId;
      if (!forThread) return;
      const stillHere = () => thread.current === forThread;
      writes.current = writes.current.then(async () => {
        const base = latest.current;
        if (!stillHere() || !base) return;
        const next = change(base);
        try {
          const reply = await api.setThreadContext(forThread, { ...next });
          if (!stillHere()) return;
          latest.current = isPlainObject(reply) ? contextFrom(reply) : next;
          setSaved(latest.current);
          onDone(true);
        } catch {
          if (stillHere()) onDone(false);
        }
      });
    },
    [api, threadId],
  );

  const saveInstructions = useCallback(() => {
    if (!saved) return;
    setSaveState("saving");
    const instructions = draft;
    store((base) => ({ instructions, files: base.files }), (ok) => setSaveState(ok ? "saved" : "failed"));
  }, [saved, draft, store]);

  const toggleFile = useCallback(
    (path: string) => {
      if (!saved) return;
      store(
        (base) => ({
          instructions: base.instructions,
          files: base.files.includes(path) ? base.files.filter((file) => file !== path) : [...base.files, path],
        }),
        () => undefined,
      );
    },
    [saved, store],
  );

  const edit = useCallback((text: string) => {
    setDraft(text);
    setSaveState("idle");
  }, []);

  return { saved, draft, setDraft: edit, saveState, saveInstructions, toggleFile };
}
