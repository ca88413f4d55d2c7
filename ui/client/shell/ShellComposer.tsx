import { createContext, useContext, useEffect, useRef } from "react";
import { Composer } from "../composer/Composer";
import { restoreFiles } from "../composer/composerRules";
import { DraftStore } from "../composer/DraftStore";
import { useDraft } from "../composer/useDraft";
import { draftKey } from "../kit/draftKey";
import type { ComposerSlotProps } from "./shellTargets";

/** The drafts of one sign-in: the shell makes a store per generation, so a new user starts with none. */
export const ShellDraftsContext = createContext<DraftStore | null>(null);

function useShellDrafts(): DraftStore {
  const store = useContext(ShellDraftsContext);
  if (!store) throw new Error("useShellDrafts needs the shell's drafts provider");
  return store;
}

/** The composer of an open conversation, writing into that conversation's draft. */
export function ShellComposer(slot: ComposerSlotProps) {
  const { draft: scope, send, canWrite, busy, stop, queue, restored } = slot;
  const store = useShellDrafts();
  const key = draftKey(scope);
  const [text, setText, draft] = useDraft(store, key, slot.desktop === true);

  // What the conversation gives back after the send has returned (a refusal, a queued
  // message that never landed) goes into the draft: the text only over a blank draft,
  // the files beside any added since. What was given back before this composer showed
  // was given back to the one before it.
  const applied = useRef(restored?.seq ?? null);
  useEffect(() => {
    if (!restored || restored.seq === applied.current) return;
    applied.current = restored.seq;
    const entry = store.get(key);
    const patch: { text?: string; files?: File[] } = {};
    if (entry.text.trim() === "" && restored.text.trim() !== "") patch.text = restored.text;
    if (restored.files.length > 0) patch.files = restoreFiles(entry.files, restored.files);
    if (patch.text !== undefined || patch.files) store.update(key, patch);
  }, [restored, store, key]);

  return (
    <Composer
      draft={draft}
      value={text}
      onChange={setText}
      busy={busy}
      canWrite={() => canWrite}
      onSubmit={async (files) => {
        const message = text.trim();
        if (message === "" && files.length === 0) return false;
        setText("");
        const reply = store.get(key).reply;
        const sent = await send(message, files, reply);
        // The reply target goes with the message that answered it.
        if (sent && reply && store.get(key).reply === reply) store.update(key, { reply: null });
        // What did not leave comes back, unless something was typed since.
        if (!sent && store.get(key).text.trim() === "") setText(message);
        return sent;
      }}
      mentionables={slot.mentionables}
      onStop={stop}
      onQueue={queue?.add}
      chip={queue?.chip ?? null}
      onUpdateChip={queue?.update}
      onCancelChip={queue?.cancel}
      attachmentsEnabled={slot.attachmentsEnabled ?? false}
      onDictationRefusal={slot.onDictationRefusal}
    />
  );
}
