import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Checkbox, Switch, TextField } from "../kit";
import { ChatAccessList, type ChatAccess } from "./ChatAccessList";
import { errorCode, whatsappError } from "./errors";
import { expiryMs } from "./linkMachine";
import { RETENTION_MAX, RETENTION_MIN, retentionDays, type WhatsAppAccount } from "./status";
import type { FlowAgent } from "./WhatsAppLinkFlow";
import { useWording } from "./WhatsAppLinkStep";

export interface AccountManageProps {
  account: WhatsAppAccount;
  agents: readonly FlowAgent[];
  blockedReason: string;
  onAccount: (account: WhatsAppAccount) => void;
  onRemoved: () => void;
}

interface ChatsRead {
  chats: { chat_id: string; chat_name: string; last_ts: number }[];
  retention_days: number;
}

/** The agents list a change writes: blocked agents dropped, the default kept while listed, else the first. */
export function agentsToWrite(listed: readonly string[], wantedDefault: string | null, blocked: ReadonlySet<string>) {
  const ids = listed.filter((id, index) => !blocked.has(id) && listed.indexOf(id) === index);
  const fallback = wantedDefault !== null && ids.includes(wantedDefault) ? wantedDefault : (ids[0] ?? null);
  return ids.map((id) => ({ agent_id: id, is_default: id === fallback }));
}

/** Manage one number: who answers, who is read and sent to, approvals, pause, removal. */
export function AccountManage({ account, agents, blockedReason, onAccount, onRemoved }: AccountManageProps) {
  const t = useTranslate();
  const say = useWording();
  const { locale } = useLocale();
  const [busy, setBusy] = useState(false);
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [access, setAccess] = useState<ChatAccess | null>(null);
  const [read, setRead] = useState<ChatsRead | null>(null);
  const [days, setDays] = useState("");
  const [note, setNote] = useState<Record<string, string>>({});
  const open = useRef(true);
  useEffect(
    () => () => {
      open.current = false;
    },
    [],
  );
  const id = account.account_id;
  const shared = account.mode === "shared";

  const load = useCallback(async () => {
    const [accessAnswer, readAnswer] = await Promise.allSettled([apiClient.chats.access("whatsapp", id), apiClient.chats.chatsRead("whatsapp", id)]);
    if (!open.current) return;
    if (accessAnswer.status === "fulfilled") setAccess(accessAnswer.value as ChatAccess);
    if (readAnswer.status === "fulfilled") {
      const value = readAnswer.value as ChatsRead;
      setRead(value);
      setDays(String(value.retention_days));
    }
  }, [id]);
  useEffect(() => void load(), [load]);

  // One change at a time per account; each reports under its own control.
  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await work();
    } finally {
      if (open.current) setBusy(false);
    }
  };
  const change = (place: string, work: () => Promise<unknown>, context: "account" | "agents" = "account") =>
    run(async () => {
      setErrors((current) => ({ ...current, [place]: "" }));
      try {
        const answer = await work();
        if (answer && typeof answer === "object" && "account_id" in answer) onAccount(answer as WhatsAppAccount);
      } catch (failure) {
        if (open.current) setErrors((current) => ({ ...current, [place]: say(whatsappError(failure, context)) }));
      }
    });
  const errorAt = (place: string) => (errors[place] ? <p role="alert" className="wa-error">{errors[place]}</p> : null);

  const blocked = new Set(agents.filter((agent) => agent.blocked).map((agent) => agent.id));
  const listed = (account.agents ?? []).map((entry) => entry.agent_id);
  const currentDefault = account.agents?.find((entry) => entry.is_default)?.agent_id ?? null;
  const setAgents = (nextListed: string[], wantedDefault: string | null) =>
    change("agents", () => apiClient.whatsapp.setAgents(id, agentsToWrite(nextListed, wantedDefault, blocked)), "agents");
  const switchOne = (key: string, value: boolean) => change(key, () => apiClient.whatsapp.setSwitches(id, { [key]: value }));

  const pausedUntil = expiryMs(account.approvals_paused_until);
  const formatWhen = (ms: number) => new Intl.DateTimeFormat(locale, { dateStyle: "medium", timeStyle: "short" }).format(new Date(ms));

  const forget = (chat: ChatsRead["chats"][number]) => {
    const name = chat.chat_name || chat.chat_id;
    if (!window.confirm(t("whatsapp.chat.forget", { name }))) return;
    void run(async () => {
      try {
        const answer = (await apiClient.chats.forget("whatsapp", id, chat.chat_id)) as { kept?: unknown };
        const kept = typeof answer?.kept === "number" ? answer.kept : 0;
        if (kept > 0) setNote((current) => ({ ...current, [chat.chat_id]: t("whatsapp.chat.kept", { count: kept }) }));
        else setRead((current) => (current ? { ...current, chats: current.chats.filter((other) => other.chat_id !== chat.chat_id) } : current));
      } catch (failure) {
        setErrors((current) => ({ ...current, chats: say(whatsappError(failure)) }));
      }
    });
  };
  const saveDays = () => {
    const value = retentionDays(days);
    if (value === null) {
      setErrors((current) => ({ ...current, days: t("whatsapp.chat.choose", { min: RETENTION_MIN, max: RETENTION_MAX }) }));
      return;
    }
    void run(async () => {
      setErrors((current) => ({ ...current, days: "" }));
      try {
        await apiClient.chats.setRetention("whatsapp", id, value);
        setNote((current) => ({ ...current, days: t("whatsapp.chat.retained") }));
      } catch (failure) {
        setErrors((current) => ({ ...current, days: say(whatsappError(failure)) }));
      }
    });
  };
  const remove = () => {
    if (!window.confirm(`${t("whatsapp.confirm", { label: account.label })} ${t("whatsapp.chat.range")}`)) return;
    void run(async () => {
      try {
        await apiClient.whatsapp.deleteAccount(id);
        onRemoved();
      } catch (failure) {
        if (errorCode(failure) === "not_found") onRemoved();
        else setErrors((current) => ({ ...current, remove: say(whatsappError(failure)) }));
      }
    });
  };

  return (
    <div className="wa-manage" aria-busy={busy}>
      {!shared ? (
        <section className="wa-manage__section" data-section="agents">
          <h4>{t("whatsapp.agents")}</h4>
          {agents.length === 0 ? <p className="wa-hint">{t("whatsapp.noAgents")}</p> : null}
          {agents.map((agent) => {
            const on = listed.includes(agent.id);
            const isDefault = currentDefault === agent.id;
            return (
              <div key={agent.id} className="wa-manage__agent">
                <Checkbox
                  label={t("whatsapp.canAnswer", { agent: agent.name })}
                  checked={on && !agent.blocked}
                  disabled={busy || agent.blocked}
                  hint={agent.blocked ? blockedReason : isDefault ? t("whatsapp.defaultHint") : on ? t("whatsapp.mention", { agent: agent.name }) : t("whatsapp.notListed")}
                  onCheckedChange={(checked) => void setAgents(checked ? [...listed, agent.id] : listed.filter((other) => other !== agent.id), currentDefault)}
                />
                {isDefault ? <span className="wa-badge">{t("whatsapp.default")}</span> : null}
                {on && !isDefault && !agent.blocked ? (
                  <Button variant="quiet" size="small" aria-label={t("whatsapp.makeDefaultLabel", { agent: agent.name })} disabled={busy} onClick={() => void setAgents(listed, agent.id)}>
                    {t("whatsapp.makeDefault")}
                  </Button>
                ) : null}
              </div>
            );
          })}
          {errorAt("agents")}
        </section>
      ) : null}
      <section className="wa-manage__section" data-section="reading">
        <h4>{t("whatsapp.reading")}</h4>
        {access ? <ChatAccessList accountId={id} direction="read" access={access} onAccess={setAccess} busy={busy} run={run} /> : <p role="status">{t("whatsapp.loading")}</p>}
        <h5>{t("whatsapp.chat.scan")}</h5>
        {read && read.chats.length === 0 ? <p className="wa-hint">{t("whatsapp.chat.noChats")}</p> : null}
        <ul className="wa-manage__chats">
          {(read?.chats ?? []).map((chat) => (
            <li key={chat.chat_id}>
              <span>{chat.chat_name || chat.chat_id}</span>
              <span className="wa-hint">{t("whatsapp.chat.active", { when: formatWhen(chat.last_ts * 1000) })}</span>
              {note[chat.chat_id] ? <span className="wa-hint">{note[chat.chat_id]}</span> : null}
              <Button variant="quiet" size="small" aria-label={t("whatsapp.forgetLabel", { name: chat.chat_name || chat.chat_id })} disabled={busy} onClick={() => forget(chat)}>
                {t("whatsapp.forget")}
              </Button>
            </li>
          ))}
        </ul>
        {errorAt("chats")}
        <div className="wa-manage__days">
          <TextField
            label={t("whatsapp.keep")}
            hint={note.days ?? t("whatsapp.chat.days", { min: RETENTION_MIN, max: RETENTION_MAX })}
            inputMode="numeric"
            value={days}
            onChange={(event) => {
              setDays(event.target.value);
              setNote(({ days: _gone, ...rest }) => rest);
            }}
          />
          <Button variant="secondary" disabled={busy} onClick={saveDays}>
            {t("common.save")}
          </Button>
        </div>
        {errorAt("days")}
      </section>
      <section className="wa-manage__section" data-section="sending">
        <h4>{t("whatsapp.sending")}</h4>
        {access ? <ChatAccessList accountId={id} direction="send" access={access} onAccess={setAccess} busy={busy} run={run} /> : null}
      </section>
      {!shared ? (
        <section className="wa-manage__section" data-section="approvals">
          <h4>{t("whatsapp.approvals")}</h4>
          <Switch label={t("whatsapp.approve")} hint={t("whatsapp.reply")} checked={account.approve_from_whatsapp === true} disabled={busy} onCheckedChange={(on) => void switchOne("approve_from_whatsapp", on)} />
          {errorAt("approve_from_whatsapp")}
          <Switch label={t("whatsapp.all")} hint={t("whatsapp.allHint")} checked={account.send_all_approvals === true} disabled={busy} onCheckedChange={(on) => void switchOne("send_all_approvals", on)} />
          {errorAt("send_all_approvals")}
          {pausedUntil !== null && pausedUntil > Date.now() ? (
            <p>
              {t("whatsapp.pausedUntil", { time: formatWhen(pausedUntil) })}{" "}
              <Button variant="secondary" size="small" disabled={busy} onClick={() => void switchOne("approvals_paused", false)}>
                {t("whatsapp.allowAgain")}
              </Button>
            </p>
          ) : null}
          {errorAt("approvals_paused")}
        </section>
      ) : null}
      <section className="wa-manage__section" data-section="pause">
        <h4>{account.owner_paused ? t("whatsapp.paused") : t("whatsapp.pauseAccount")}</h4>
        <p className="wa-hint">{account.owner_paused ? t("whatsapp.pausedHint") : t("whatsapp.pauseHint")}</p>
        <Button variant="secondary" disabled={busy} onClick={() => void switchOne("owner_paused", !account.owner_paused)}>
          {account.owner_paused ? t("whatsapp.resume") : t("whatsapp.pause")}
        </Button>
        {errorAt("owner_paused")}
      </section>
      <section className="wa-manage__section" data-section="remove">
        <h4>{t("whatsapp.removeAccount")}</h4>
        <p className="wa-hint">{t("whatsapp.unlink")}</p>
        <Button variant="danger" disabled={busy} onClick={remove}>
          {t("whatsapp.remove")}
        </Button>
        {errorAt("remove")}
      </section>
    </div>
  );
}
