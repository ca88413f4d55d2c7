// What a row's buttons do, given once by the layout to every row through
// context, so that memoised rows need not be redrawn when a callback changes.
import { createContext, useContext } from "react";
import type { Deliverable, FeedRow, RowAttachment } from "./types";

export interface FeedActions {
  /** The agent whose rows are coloured with the accent. */
  currentAgentId: string | null;
  /** Loads an image attachment and gives an address the page may show. */
  loadMedia?: (attachment: RowAttachment) => Promise<string>;
  download?: (deliverable: Deliverable) => Promise<void>;
  openWorkSession?: (workSessionId: string) => void;
  readAloud?: { enabled: boolean; playingId: string | null; loadingId: string | null; play: (id: string, text: string) => void };
  /** Message ids with a captured prompt. */
  hasPrompt?: (messageId: number) => boolean;
  showPrompt?: (messageId: number) => void;
  discard?: (messageId: number) => void;
  reply?: (row: FeedRow, selection: string) => void;
  jumpTo?: (messageId: number) => void;
  loadFullBlock?: (sessionId: string, blockId: string) => Promise<unknown>;
}

export const FeedActionsContext = createContext<FeedActions>({ currentAgentId: null });

export function useFeedActions(): FeedActions {
  return useContext(FeedActionsContext);
}
