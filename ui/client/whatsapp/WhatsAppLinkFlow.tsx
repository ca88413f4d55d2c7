import { useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, IconBack, Radio, Select, TextField } from "../kit";
import { errorCode, whatsappError } from "./errors";
import { type Mode, type WhatsAppAccount } from "./status";
import { VerifyStep } from "./VerifyStep";
import { useWording, WhatsAppLinkStep } from "./WhatsAppLinkStep";

export type FlowStep = "choose" | "link" | "verify" | "done";

export interface FlowAgent {
  id: string;
  name: string;
  blocked: boolean;
  is_default?: boolean;
}

export interface WhatsAppLinkFlowProps {
  start: FlowStep;
  /** The account to continue with (for "link" and "verify"). */
  account?: WhatsAppAccount;
  agents: readonly FlowAgent[];
  /** Closes the flow; the id is the account it ended on, if any. */
  onClose: (accountId: string | null) => void;
}

const CHOICES: { mode: Mode; title: string; hint: string; badge: string | null }[] = [
  { mode: "dedicated", title: "whatsapp.dedicated", hint: "whatsapp.dedicatedHint", badge: "whatsapp.recommended" },
  { mode: "self_chat", title: "whatsapp.own", hint: "whatsapp.ownHint", badge: "whatsapp.yourself" },
  { mode: "shared", title: "whatsapp.company", hint: "whatsapp.chat.intro", badge: null },
];

async function readAccount(id: string): Promise<WhatsAppAccount | null> {
  const answer = (await apiClient.whatsapp.listAccounts()) as { accounts?: WhatsAppAccount[] };
  return (answer?.accounts ?? []).find((candidate) => candidate.account_id === id) ?? null;
}

const notFound = (error: unknown) => errorCode(error) === "not_found";

/** Choose → Link → (Verify, for a number just for Ovra) → Done. */
export function WhatsAppLinkFlow({ start, account: given, agents, onClose }: WhatsAppLinkFlowProps) {
  const t = useTranslate();
  const say = useWording();
  const [step, setStep] = useState<FlowStep>(start);
  const [account, setAccount] = useState<WhatsAppAccount | null>(given ?? null);
  const [mode, setMode] = useState<Mode>(given?.mode ?? "dedicated");
  const [name, setName] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // An account made earlier in this flow, kept while the person goes back and forth.
  const made = useRef<WhatsAppAccount | null>(null);
  const shownName = name ?? t(`whatsapp.mode.${mode}`);
  const steps: FlowStep[] = (account?.mode ?? mode) === "dedicated" ? ["choose", "link", "verify", "done"] : ["choose", "link", "done"];
  const close = () => onClose(account?.account_id ?? made.current?.account_id ?? null);

  const showQr = async () => {
    const label = shownName.trim();
    if (label === "") {
      setError(t("whatsapp.error.label_required"));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const earlier = made.current;
      if (earlier && earlier.mode === mode) {
        const kept = earlier.label === label ? earlier : ((await apiClient.whatsapp.patchAccount(earlier.account_id, label)) as WhatsAppAccount);
        made.current = kept;
        setAccount(kept);
      } else {
        if (earlier) {
          try {
            await apiClient.whatsapp.deleteAccount(earlier.account_id);
          } catch (failure) {
            if (!notFound(failure)) {
              setError(t("whatsapp.replace", { label: earlier.label, error: say(whatsappError(failure)) }));
              return;
            }
          }
          made.current = null;
        }
        const created = (await apiClient.whatsapp.createAccount({ label, mode })) as WhatsAppAccount;
        made.current = created;
        setAccount(created);
      }
      setStep("link");
    } catch (failure) {
      setError(say(whatsappError(failure)));
    } finally {
      setBusy(false);
    }
  };

  const linked = async () => {
    if (!account) return;
    const fresh = (await readAccount(account.account_id).catch(() => null)) ?? account;
    setAccount(fresh);
    setStep(fresh.mode === "dedicated" && fresh.owner_verified !== true ? "verify" : "done");
  };

  const remove = async () => {
    if (!account) return;
    if (!window.confirm(t("whatsapp.confirm", { label: account.label }))) return;
    try {
      await apiClient.whatsapp.deleteAccount(account.account_id);
    } catch (failure) {
      if (!notFound(failure)) {
        setError(say(whatsappError(failure)));
        return;
      }
    }
    onClose(null);
  };

  return (
    <div className="wa-flow" data-step={step}>
      <Button variant="quiet" icon={IconBack} onClick={close}>
        {t("whatsapp.accounts")}
      </Button>
      <ol className="wa-flow__steps" aria-label={t("whatsapp.steps")}>
        {steps.map((name, index) => (
          <li key={name} aria-current={name === step ? "step" : undefined} className={name === step ? "is-current" : undefined}>
            {index + 1}. {t(`whatsapp.${name === "done" ? "connected" : name}`)}
          </li>
        ))}
      </ol>
      {step === "choose" ? (
        <section className="wa-choose">
          <h3>{t("whatsapp.which")}</h3>
          <div role="radiogroup" aria-label={t("whatsapp.which")} className="wa-choose__modes">
            {CHOICES.map((choice) => (
              <Radio
                key={choice.mode}
                name="wa-mode"
                value={choice.mode}
                checked={mode === choice.mode}
                onCheckedChange={() => setMode(choice.mode)}
                label={
                  <>
                    {t(choice.title)} {choice.badge ? <span className="wa-badge">{t(choice.badge)}</span> : null}
                  </>
                }
                hint={t(choice.hint)}
              />
            ))}
          </div>
          <p className="wa-note">{t("whatsapp.risk")}</p>
          <TextField label={t("whatsapp.name")} value={shownName} maxLength={80} onChange={(event) => setName(event.target.value)} />
          {error !== null ? <p role="alert" className="wa-error">{error}</p> : null}
          <Actions>
            <Button variant="primary" busy={busy} disabled={busy} onClick={() => void showQr()}>
              {t("whatsapp.showQr")}
            </Button>
          </Actions>
        </section>
      ) : null}
      {step === "link" && account ? (
        <>
          <WhatsAppLinkStep
            accountId={account.account_id}
            mode={account.mode}
            onLinked={() => void linked()}
            onBack={() => setStep("choose")}
            onExit={close}
            onRemove={() => void remove()}
          />
          {error !== null ? <p role="alert" className="wa-error">{error}</p> : null}
        </>
      ) : null}
      {step === "verify" && account ? (
        <VerifyStep
          accountId={account.account_id}
          linkedNumber={account.linked_number}
          onVerified={() => setStep("done")}
          onRelink={() => setStep("link")}
          onExit={close}
        />
      ) : null}
      {step === "done" && account ? <DoneStep account={account} agents={agents} onAccount={setAccount} /> : null}
    </div>
  );
}

function DoneStep({ account, agents, onAccount }: { account: WhatsAppAccount; agents: readonly FlowAgent[]; onAccount: (account: WhatsAppAccount) => void }) {
  const t = useTranslate();
  const say = useWording();
  const usable = agents.filter((agent) => !agent.blocked);
  const listed = account.agents ?? [];
  const preset =
    listed.find((entry) => entry.is_default)?.agent_id ?? usable.find((agent) => agent.is_default)?.id ?? usable[0]?.id ?? "";
  const [chosen, setChosen] = useState(preset);
  const [error, setError] = useState<string | null>(null);
  const choose = async (agentId: string) => {
    setChosen(agentId);
    setError(null);
    const others = listed.filter((entry) => entry.agent_id !== agentId).map((entry) => ({ agent_id: entry.agent_id, is_default: false }));
    try {
      onAccount((await apiClient.whatsapp.setAgents(account.account_id, [...others, { agent_id: agentId, is_default: true }])) as WhatsAppAccount);
    } catch (failure) {
      setError(say(whatsappError(failure, "agents")));
    }
  };

  // A number that had nobody answering by default gets the preselected agent at once.
  useEffect(() => {
    if (account.mode !== "shared" && preset !== "" && !listed.some((entry) => entry.is_default)) void choose(preset);
    // Only on arriving at this step.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <section className="wa-done">
      <h3>{t("whatsapp.connected")}</h3>
      {account.mode === "self_chat" ? <p className="wa-note">{t("whatsapp.selfNote")}</p> : null}
      {account.mode === "shared" ? (
        <p>{t("whatsapp.chat.open")}</p>
      ) : usable.length === 0 ? (
        <p>{t("whatsapp.noAgent")}</p>
      ) : (
        <>
          <Select label={t("whatsapp.who")} value={chosen} onChange={(event) => void choose(event.target.value)}>
            {usable.map((agent) => (
              <option key={agent.id} value={agent.id}>
                {agent.name}
              </option>
            ))}
          </Select>
          <p className="wa-hint">{t("whatsapp.others")}</p>
        </>
      )}
      {error !== null ? <p role="alert" className="wa-error">{error}</p> : null}
    </section>
  );
}
