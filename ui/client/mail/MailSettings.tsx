import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { ApiError, SessionChangedError } from "../api/errors";
import { useTranslate } from "../i18n/useTranslate";
import { Button } from "../kit";
import { isServiceOff } from "../kit/serviceOff";
import { useRequestGuard } from "../kit/useRequestGuard";
import { offeredToolkits, readConnections } from "../connect/connections";
import { onAccountMade } from "../connect/handOver";
import { readPendingConnect, sessionStore, type Connection, type SignInProvider } from "../connect/pendingConnect";
import { ServiceTile } from "../connect/ServiceTile";
import { useHandedOver } from "../connect/useHandedOver";
import { MailAccountCard } from "./MailAccountCard";
import { MailAddFlow, type MailAbilities, type MailStart } from "./MailAddFlow";
import { mailConnection, readMailAccounts, type MailAccount } from "./mailAccounts";

export interface MailSettingsProps {
  agents: readonly { id: string; name: string; is_default?: unknown }[];
  reportError: (message: string) => void;
}

type Load = { state: "loading" } | { state: "off" } | { state: "failed"; message: string } | { state: "shown"; accounts: MailAccount[] };
type Adding = { start: MailStart; address?: string; displayName?: string; signingInWith?: SignInProvider } | null;

const NO_ABILITIES: MailAbilities = { signIn: false, calendar: [], files: [] };
const PROVIDERS: readonly SignInProvider[] = ["google", "microsoft"];

/** The mailbox sign-in a reload interrupted, when it was a new one of this tab's. */
function resumedAdding(): Adding {
  const pending = readPendingConnect(sessionStore(), Date.now());
  if (!pending || (pending.surface ?? "mail") !== "mail" || pending.replaces) return null;
  const address = typeof pending.address === "string" ? pending.address : "";
  const displayName = typeof pending.displayName === "string" ? pending.displayName : "";
  return address !== ""
    ? { start: { kind: "other" }, address, displayName, signingInWith: pending.provider }
    : { start: { kind: "provider", provider: pending.provider }, address, displayName };
}

/** The "Email" tab: mailboxes from a sign-in or IMAP, what each agent may do with them, and their activity. */
export function MailSettings({ agents, reportError }: MailSettingsProps) {
  const t = useTranslate();
  const handed = useHandedOver("email");
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [abilities, setAbilities] = useState<MailAbilities>(NO_ABILITIES);
  const [connections, setConnections] = useState<Connection[]>([]);
  const [adding, setAdding] = useState<Adding>(resumedAdding);
  const guard = useRequestGuard();

  const reload = useCallback(async () => {
    const current = guard();
    try {
      const toolkits = offeredToolkits(await apiClient.connectionProviders().catch(() => null));
      const signIn = PROVIDERS.some((provider) => toolkits[provider].length > 0);
      let signIns: Connection[] = [];
      let calendar: SignInProvider[] = [];
      let files: SignInProvider[] = [];
      if (signIn) {
        signIns = readConnections(await apiClient.listConnections().catch(() => null));
        // A calendar is offered beside a mailbox only where calendar accounts can be listed.
        const calendarsListed = await apiClient.listCalendarAccounts().then(
          () => true,
          () => false,
        );
        if (calendarsListed) calendar = PROVIDERS.filter((provider) => toolkits[provider].includes(provider === "google" ? "googlecalendar" : "outlook"));
        files = PROVIDERS.filter((provider) => toolkits[provider].includes(provider === "google" ? "googledrive" : "one_drive"));
      }
      const accounts = readMailAccounts(await apiClient.listMailAccounts());
      if (!current()) return;
      setAbilities({ signIn, calendar, files });
      setConnections(signIns);
      setLoad({ state: "shown", accounts });
    } catch (failure) {
      if (!current() || failure instanceof SessionChangedError) return;
      if (isServiceOff(failure)) setLoad({ state: "off" });
      else setLoad({ state: "failed", message: (failure instanceof ApiError && failure.detail) || t("mail.load") });
    }
  }, [guard, t]);

  useEffect(() => {
    void reload();
    return onAccountMade("email", () => void reload());
  }, [reload]);

  if (load.state === "off") return <p className="mail-settings__off">{t("mail.unavailable")}</p>;

  // The sign-in's steps depend on what this server offers: a resumed one waits for that.
  if (adding && load.state === "loading") return <p role="status">{t("connect.manage.pendingRead")}</p>;
  if (adding) {
    return (
      <MailAddFlow
        start={adding.start}
        address={adding.address}
        displayName={adding.displayName}
        signingInWith={adding.signingInWith}
        abilities={abilities}
        reportError={reportError}
        onMade={() => void reload()}
        onClose={() => {
          setAdding(null);
          void reload();
        }}
      />
    );
  }

  const accounts = load.state === "shown" ? load.accounts : [];
  const pending = readPendingConnect(sessionStore(), Date.now());
  return (
    <section className="mail-settings">
      <p className="mail-settings__intro">{t("mail.description")}</p>
      {load.state === "loading" ? <p role="status">{t("connect.manage.pendingRead")}</p> : null}
      {load.state === "failed" ? (
        <p role="alert">
          {load.message}{" "}
          <Button variant="quiet" size="small" onClick={() => void reload()}>
            {t("mail.retry")}
          </Button>
        </p>
      ) : null}
      {accounts.map((account) => {
        const connection = mailConnection(account, connections);
        const reconnectNow =
          connection !== undefined && (handed.target?.connectionId === connection.id || ((pending?.surface ?? "mail") === "mail" && pending?.replaces === connection.id));
        return (
          <MailAccountCard
            key={account.id}
            account={account}
            connection={connection}
            agents={agents}
            reconnectNow={reconnectNow}
            reportError={reportError}
            onChanged={() => void reload()}
          />
        );
      })}
      <h3>{t(accounts.length > 0 ? "mail.another" : "mail.connect")}</h3>
      <div className="service-tiles">
        {abilities.signIn ? (
          <>
            <ServiceTile
              mark="google"
              name={t("mail.google")}
              description={t("mail.googleHint")}
              actionLabel={t("mail.googleAction")}
              onAction={() => setAdding({ start: { kind: "provider", provider: "google" } })}
            />
            <ServiceTile
              mark="microsoft"
              name={t("mail.microsoft")}
              description={t("mail.microsoftHint")}
              actionLabel={t("mail.microsoftAction")}
              onAction={() => setAdding({ start: { kind: "provider", provider: "microsoft" } })}
            />
          </>
        ) : null}
        <ServiceTile mark="mail" name={t("mail.other")} description={t("mail.otherHint")} actionLabel={t("mail.otherAction")} onAction={() => setAdding({ start: { kind: "other" } })} />
      </div>
    </section>
  );
}
