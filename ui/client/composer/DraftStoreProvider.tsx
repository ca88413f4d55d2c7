import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { DraftStore } from "./DraftStore";

const DraftStoreContext = createContext<{ store: DraftStore; desktop: boolean } | null>(null);

/**
 * The page's one draft store. In a browser tab it asks before the page is left with an
 * unsent draft; inside the desktop host it is not mounted, so the window never prompts.
 */
export function DraftStoreProvider({ desktop = false, children }: { desktop?: boolean; children?: ReactNode }) {
  const [store] = useState(() => new DraftStore());
  useEffect(() => (desktop ? undefined : store.mount()), [store, desktop]);
  return <DraftStoreContext.Provider value={{ store, desktop }}>{children}</DraftStoreContext.Provider>;
}

export function useDraftStore(): { store: DraftStore; desktop: boolean } {
  const value = useContext(DraftStoreContext);
  if (!value) throw new Error("useDraftStore is used outside its DraftStoreProvider");
  return value;
}
