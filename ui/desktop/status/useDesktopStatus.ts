import { useEffect, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { edgeCall, edgeConnected, onEdgeConnection, onEdgeEvent, type Unlisten } from "../desktopCommands";
import type { AgentStatus, DesktopStatus } from "./desktopStatusContext";
import { setHome } from "./homePaths";

export const STATUS_POLL_MS = 5_000;

function withoutEnvelope(reply: Record<string, unknown>): AgentStatus {
  const { ok: _ok, id: _id, ...status } = reply;
  return status;
}

/**
 * The local agent as the desktop layer sees it: whether the link is up and its last
 * status. Refreshed on the agent's "status" event, on every reconnection and every five
 * seconds while the page is visible. Only the newest refresh may apply, and a late
 * answer to the first connection question never overwrites a change event.
 */
export function useDesktopStatus(): DesktopStatus {
  const [value, setValue] = useState<DesktopStatus>({ connected: null, status: null });

  useEffect(() => {
    let mounted = true;
    let requests = 0;
    let changes = 0;
    const unlisteners: Unlisten[] = [];

    const refresh = async () => {
      const number = ++requests;
      let reply: unknown;
      try {
        reply = await edgeCall("status");
      } catch {
        return;
      }
      if (!mounted || number !== requests || !isPlainObject(reply) || !reply.ok) return;
      setHome(typeof reply.home === "string" ? reply.home : undefined);
      const status = withoutEnvelope(reply);
      setValue((previous) => ({ ...previous, status }));
    };

    const keep = (subscription: Promise<Unlisten>) =>
      subscription.then(
        (unlisten) => (mounted ? unlisteners.push(unlisten) : unlisten()),
        () => undefined,
      );

    const subscribed = Promise.all([
      keep(
        onEdgeEvent((event) => {
          if (isPlainObject(event) && event.event === "status") void refresh();
        }),
      ),
      keep(
        onEdgeConnection((connected) => {
          changes += 1;
          setValue((previous) => ({ ...previous, connected }));
          if (connected) void refresh();
        }),
      ),
    ]);

    void subscribed.then(async () => {
      if (!mounted) return;
      const seen = changes;
      let connected: boolean;
      try {
        connected = (await edgeConnected()) === true;
      } catch {
        connected = false;
      }
      if (!mounted) return;
      if (changes === seen) setValue((previous) => ({ ...previous, connected }));
      void refresh();
    });

    const timer = setInterval(() => {
      if (document.visibilityState === "visible") void refresh();
    }, STATUS_POLL_MS);

    return () => {
      mounted = false;
      clearInterval(timer);
      for (const unlisten of unlisteners.splice(0)) unlisten();
    };
  }, []);

  return value;
}
