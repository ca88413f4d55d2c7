import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { isPlainObject } from "../kit/isPlainObject";
import { Actions, Button } from "../kit";
import type { SettingsAgent } from "../settings/settingsContext";
import { AccountManage } from "./AccountManage";
import { listFailure } from "./errors";
import { accountStatus, continueStep, type WhatsAppAccount } from "./status";
import { WhatsAppLinkFlow, type FlowAgent, type FlowStep } from "./WhatsAppLinkFlow";
import { useWording } from "./WhatsAppLinkStep";

interface Availability {
  enabled: boolean;
  attachments_enabled: boolean;
  unconfined_agents: { agent_id: string; name: string }[];
  unconfined_reason?: string;
}

type Load = { state: "loading" } | { state: "off" } | { state: "ready"; accounts: WhatsAppAccount[] } | { state: "failed"; message: string };

const MODE_BADGE = { dedicated: "whatsapp.number", self_chat: "whatsapp.yourself", shared: "whatsapp.type" } as const;

/** The WhatsApp tab: the person's numbers, their state, linking and governing each one. */
export function WhatsAppSettings({ agents }: { agents: readonly SettingsAgent[] }) {
  const t = useTranslate();
  const say = useWording();
  const [availability, setAvailability] = useState<Availability | null>(null);
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [retrying, setRetrying] = useState(false);
  const [flow, setFlow] = useState<{ start: FlowStep; account?: WhatsAppAccount } | null>(null);
  const [managing, setManaging] = useState<string | null>(null);
  const focusAfter = useRef<string | null | undefined>(undefined);
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
    },
    [],
  );

  const loadAccounts = useCallback(async () => {
    try {
      const answer = (await apiClient.whatsapp.listAccounts()) as { accounts?: WhatsAppAccount[] };
      if (live.current) setLoad({ state: "ready", accounts: Array.isArray(answer?.accounts) ? answer.accounts : [] });
    } catch (error) {
      if (!live.current) return;
      const outcome = listFailure(error);
      if (outcome === "off") setLoad({ state: "off" });
      else setLoad({ state: "failed", message: outcome === "down" ? t("whatsapp.down") : say(outcome) });
    }
  }, [t, say]);

  useEffect(() => {
    apiClient.whatsapp.availability().then(
      (answer) => {
        if (!live.current) return;
        const value = isPlainObject(answer) ? answer : {};
        const next: Availability = {
          enabled: value.enabled === true,
          attachments_enabled: value.attachments_enabled !== false,
          unconfined_agents: Array.isArray(value.unconfined_agents) ? value.unconfined_agents.filter(isPlainObject).map((agent) => ({ agent_id: String(agent.agent_id), name: String(agent.name ?? agent.agent_id) })) : [],
          unconfined_reason: typeof value.unconfined_reason === "string" && value.unconfined_reason !== "" ? value.unconfined_reason : undefined,
        };
        setAvailability(next);
        if (next.enabled) void loadAccounts();
      },
      () => live.current && setAvailability({ enabled: false, attachments_enabled: true, unconfined_agents: [] }),
    );
  }, [loadAccounts]);

  useEffect(() => {
    if (flow !== null || focusAfter.current === undefined) return;
    const id = focusAfter.current;
    focusAfter.current = undefined;
    const target = id ? document.querySelector<HTMLElement>(`[data-manage="${CSS.escape(id)}"]`) : null;
    (target ?? document.querySelector<HTMLElement>(".wa-settings__add"))?.focus();
  }, [flow, load]);

  if (availability === null) return <p role="status">{t("whatsapp.loading")}</p>;
  if (!availability.enabled || load.state === "off") return null;

  const blockedIds = new Set(availability.unconfined_agents.map((agent) => agent.agent_id));
  const flowAgents: FlowAgent[] = agents.map((agent) => ({ id: agent.id, name: agent.name, blocked: blockedIds.has(agent.id), is_default: agent.is_default === true }));
  const blockedReason = availability.unconfined_reason ?? t("whatsapp.blocked");
  const replaceAccount = (next: WhatsAppAccount) =>
    setLoad((current) => (current.state === "ready" ? { ...current, accounts: current.accounts.map((one) => (one.account_id === next.account_id ? next : one)) } : current));

  if (flow !== null) {
    return (
      <div className="wa-settings">
        <WhatsAppLinkFlow
          start={flow.start}
          account={flow.account}
          agents={flowAgents}
          onClose={(accountId) => {
            focusAfter.current = accountId;
            setFlow(null);
            void loadAccounts();
          }}
        />
      </div>
    );
  }

  const notes = (
    <>
      {!availability.attachments_enabled ? <p className="wa-note">{t("whatsapp.attachments")}</p> : null}
      {availability.unconfined_agents.length > 0 ? (
        <p className="wa-note">
          {t("whatsapp.unconfined", { count: availability.unconfined_agents.length })} {t("whatsapp.yours")}{" "}
          {availability.unconfined_agents.map((agent) => agent.name).join(", ")}
        </p>
      ) : null}
    </>
  );

  let body;
  if (load.state === "loading") body = <p role="status">{t("whatsapp.loading")}</p>;
  else if (load.state === "failed")
    body = (
      <div role="alert" className="wa-error">
        {load.message}{" "}
        <Button
          variant="secondary"
          size="small"
          busy={retrying}
          disabled={retrying}
          onClick={() => {
            setRetrying(true);
            void loadAccounts().finally(() => live.current && setRetrying(false));
          }}
        >
          {retrying ? t("whatsapp.trying") : t("whatsapp.retry")}
        </Button>
      </div>
    );
  else
    body = (
      <>
        {load.accounts.length === 0 ? <p className="wa-hint">{t("whatsapp.empty")}</p> : null}
        <ul className="wa-accounts">
          {load.accounts.map((account) => (
            <AccountCard
              key={account.account_id}
              account={account}
              agents={flowAgents}
              blockedReason={blockedReason}
              managing={managing === account.account_id}
              onManage={() => setManaging((current) => (current === account.account_id ? null : account.account_id))}
              onFlow={(start) => setFlow({ start, account })}
              onAccount={replaceAccount}
              onRemoved={() => {
                setManaging(null);
                void loadAccounts();
              }}
            />
          ))}
        </ul>
        <Actions align="start">
          <Button variant="primary" className="wa-settings__add" onClick={() => setFlow({ start: "choose" })}>
            {t("whatsapp.add")}
          </Button>
        </Actions>
      </>
    );

  return (
    <div className="wa-settings">
      <p className="wa-hint">{t("whatsapp.description")}</p>
      {notes}
      {body}
    </div>
  );
}

interface CardProps {
  account: WhatsAppAccount;
  agents: readonly FlowAgent[];
  blockedReason: string;
  managing: boolean;
  onManage: () => void;
  onFlow: (start: FlowStep) => void;
  onAccount: (account: WhatsAppAccount) => void;
  onRemoved: () => void;
}

function AccountCard({ account, agents, blockedReason, managing, onManage, onFlow, onAccount, onRemoved }: CardProps) {
  const t = useTranslate();
  const status = accountStatus(account);
  const [access, setAccess] = useState<{ read: { effect: string; label: string }[]; send: { effect: string; label: string }[] } | null>(null);
  useEffect(() => {
    let live = true;
    apiClient.chats.access("whatsapp", account.account_id).then(
      (answer) => live && isPlainObject(answer) && setAccess(answer as typeof access),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [account.account_id, managing]);

  const count = (account.agents ?? []).length;
  const meta = [
    account.linked_number,
    account.mode === "dedicated" && account.owner_number ? t("whatsapp.owner", { number: account.owner_number }) : null,
    status.detail !== null ? t(`whatsapp.${status.detail}`) : account.mode !== "shared" ? (count > 0 ? t("whatsapp.agentCount", { count }) : t("whatsapp.none")) : null,
  ].filter((part): part is string => typeof part === "string" && part !== "");
  const allowed = (list: { effect: string; label: string }[] | undefined) => (list ?? []).filter((entry) => entry.effect === "allow").map((entry) => entry.label);
  const reads = allowed(access?.read);
  const sends = allowed(access?.send);
  const readLine = reads.length > 0 ? t("whatsapp.chat.reads", { list: reads.join(", ") }) : account.mode === "shared" ? t("whatsapp.chat.none") : t("whatsapp.chat.private");

  const actionButton = (() => {
    switch (status.action) {
      case "link":
        return <Button variant="primary" onClick={() => onFlow("link")}>{t("whatsapp.action.link")}</Button>;
      case "continue":
        return <Button variant="primary" onClick={() => onFlow(continueStep(account))}>{t("whatsapp.action.continue")}</Button>;
      case "resume":
        return (
          <Button
            variant="primary"
            onClick={() =>
              void apiClient.whatsapp.setSwitches(account.account_id, { owner_paused: false }).then(
                (answer) => onAccount(answer as WhatsAppAccount),
                () => undefined,
              )
            }
          >
            {t("whatsapp.resume")}
          </Button>
        );
      case "remove":
        return (
          <Button
            variant="danger"
            onClick={() => {
              if (!window.confirm(t("whatsapp.confirm", { label: account.label }))) return;
              void apiClient.whatsapp.deleteAccount(account.account_id).then(onRemoved, onRemoved);
            }}
          >
            {t("whatsapp.remove")}
          </Button>
        );
      default:
        return null;
    }
  })();

  return (
    <li className="wa-card" data-account={account.account_id} data-tone={status.tone}>
      <div className="wa-card__head">
        <span className={`wa-dot wa-dot--${status.tone}`} aria-hidden="true" />
        <strong className="wa-card__label">{account.label}</strong>
        <span className="wa-card__status">{t(`whatsapp.${status.word}`)}</span>
        <span className="wa-badge">{t(MODE_BADGE[account.mode])}</span>
      </div>
      {meta.length > 0 ? <p className="wa-card__meta">{meta.join(" · ")}</p> : null}
      <p className="wa-card__reads">{readLine}</p>
      {sends.length > 0 ? <p className="wa-card__reads">{t("whatsapp.chat.sends", { list: sends.join(", ") })}</p> : null}
      <Actions align="start">
        {actionButton}
        {status.action !== "remove" ? (
          <Button variant="secondary" data-manage={account.account_id} aria-expanded={managing} onClick={onManage}>
            {managing ? t("common.close") : t("whatsapp.manage")}
          </Button>
        ) : null}
      </Actions>
      {managing ? <AccountManage account={account} agents={agents} blockedReason={blockedReason} onAccount={onAccount} onRemoved={onRemoved} /> : null}
    </li>
  );
}
