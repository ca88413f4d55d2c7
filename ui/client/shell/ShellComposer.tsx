import { createContext, useContext } from "react";
import { Composer } from "../composer/Composer";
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
export function ShellComposer({ draft: scope, send, canWrite, busy }: ComposerSlotProps) {
  const store = useShellDrafts();
  const key = draftKey(scope);
  const [text, setText, draft] = useDraft(store, key);
  return (
    <Composer
      draft={draft}
      value={text}
      onChange={setText}
      busy={busy}
      canWrite={() => canWrite}
      onSubmit={async () => {
        const message = text.trim();
        if (message === "") return false;
        setText("");
        const sent = await send(message);
        // What did not leave comes back, unless something was typed since.
        if (!sent && store.get(key).text.trim() === "") setText(message);
        return sent;
      }}
    />
  );
}
