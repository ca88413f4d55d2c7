import { useEffect, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { useRequestGuard } from "../kit/useRequestGuard";
import { canRestoreDefault, isNotified, notifiedFrom, toggledNotified, type ThreadNotified } from "./notifiedList";
import { Button } from "../kit";

export interface PanelAgent {
  id: string;
  name: string;
}

interface NotifiedTabProps {
  api: ApiClient;
  channelId: string;
  threadId: string;
  agents: readonly PanelAgent[];
  /** Told after every change, so the shell reads the thread's members again. */
  onMembersChanged?: () => void;
}

/** Which of the channel's agents take automatic turns in this thread. */
export function NotifiedTab({ api, channelId, threadId, agents, onMembersChanged }: NotifiedTabProps) {
  const t = useTranslate();
  const [state, setState] = useState<ThreadNotified | null>(null);
  const [busy, setBusy] = useState(false);
  const begin = useRequestGuard(`${channelId}/${threadId}`);

  useEffect(() => {
    const current = begin();
    setState(null);
    api.getThreadNotified(channelId, threadId).then(
      (reply) => current() && setState(notifiedFrom(reply)),
      () => current() && setState({ notified: null, members: [] }),
    );
  }, [api, channelId, threadId, begin]);

  if (!state) return <p className="files__note">{t("common.loading")}</p>;

  const change = (agentIds: string[], op: "set" | "clear") => {
    const current = begin();
    setBusy(true);
    api.setThreadNotified(channelId, threadId, agentIds, op).then(
      (reply) => {
        if (!current()) return;
        setBusy(false);
        setState(notifiedFrom(reply));
        onMembersChanged?.();
      },
      () => current() && setBusy(false),
    );
  };
  const nameOf = (id: string) => agents.find((agent) => agent.id === id)?.name ?? id;

  return (
    <div className="panel-notified">
      <p className="panel-hint">{t("panel.members.hint")}</p>
      {state.members.length === 0 ? (
        <p className="files__note">{t("panel.members.none")}</p>
      ) : (
        <>
          {state.notified === null ? (
            <p className="panel-notified__everyone">
              {t("panel.members.everyone")} <span className="kit-badge">{t("panel.members.default")}</span>
            </p>
          ) : null}
          <ul className="panel-notified__members">
            {state.members.map((id) => {
              const on = isNotified(state, id);
              return (
                <li key={id} className={`panel-notified__member${on ? " is-on" : ""}`} data-agent={id}>
                  <span>{nameOf(id)}</span>
                  <Button disabled={busy} aria-pressed={on} onClick={() => change(toggledNotified(state, id), "set")}>
                    {on ? t("panel.members.mute") : t("panel.members.notify")}
                  </Button>
                </li>
              );
            })}
          </ul>
          {canRestoreDefault(state) ? (
            <Button className="panel-notified__restore" disabled={busy} onClick={() => change([], "clear")}>
              {t("panel.members.restore")}
            </Button>
          ) : null}
        </>
      )}
    </div>
  );
}
