import { useCallback, useEffect, useRef, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { signInGeneration } from "../api/signInGeneration";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";

export const THREAD_POLL_MS = 4000;

export interface TeamThreadState {
  channel: Record<string, unknown> | null;
  messages: Record<string, unknown>[];
  /** The first read of the messages failed and none has succeeded since. */
  failed: boolean;
  loaded: boolean;
}

/**
 * A team thread's channel record and messages, read at once and every 4 s while the view
 * is open; the reads stop when it closes or another person signs in.
 */
export function useTeamThread(api: ApiClient, teamId: string, channelId: string, threadId: string) {
  const [state, setState] = useState<TeamThreadState>({ channel: null, messages: [], failed: false, loaded: false });
  const beginChannel = useRequestGuard(`${teamId}/${channelId}/${threadId}`);
  const beginMessages = useRequestGuard(`${teamId}/${channelId}/${threadId}`);
  const everRead = useRef(false);

  const reload = useCallback(() => {
    const channelCurrent = beginChannel();
    const messagesCurrent = beginMessages();
    void api.teamChannels.get(teamId, channelId).then(
      (channel) => channelCurrent() && isPlainObject(channel) && setState((previous) => ({ ...previous, channel })),
      () => undefined,
    );
    void api.teamChannels.messages(teamId, channelId, threadId).then(
      (answer) => {
        if (!messagesCurrent()) return;
        everRead.current = true;
        const messages = isPlainObject(answer) && Array.isArray(answer.messages) ? answer.messages.filter(isPlainObject) : [];
        setState((previous) => ({ ...previous, messages, failed: false, loaded: true }));
      },
      () => messagesCurrent() && !everRead.current && setState((previous) => ({ ...previous, failed: true, loaded: true })),
    );
  }, [api, teamId, channelId, threadId, beginChannel, beginMessages]);

  useEffect(() => {
    const generation = signInGeneration();
    reload();
    const timer = setInterval(() => {
      if (signInGeneration() !== generation) {
        clearInterval(timer);
        return;
      }
      reload();
    }, THREAD_POLL_MS);
    return () => clearInterval(timer);
  }, [reload]);

  return { ...state, reload };
}
