import { useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { SessionChangedError } from "../api/errors";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Radio, TextField } from "../kit";
import { serverSentence } from "../kit/serverMessage";
import { UnconfirmedChange } from "../kit/UnconfirmedChange";
import { useRequestGuard } from "../kit/useRequestGuard";
import { CredentialPicker } from "./CredentialPicker";
import { hostOf, readCredentialChoices, readProbe, readServer, readServers, type CredentialChoices, type ProbeResult, type ToolServer } from "./records";
import { SetupSteps } from "./SetupSteps";
import { canConnect, connectFailure, looksLikeAddress, messageText, probeRefusal } from "./setupRules";

export interface ToolServerSetupProps {
  /** The servers already known, or null when the list could not be read. */
  known: readonly ToolServer[] | null;
  /** The new server, connected; the caller goes on to sorting its tools. */
  onConnected: (server: ToolServer) => void;
  /** A server found by the check after an unknown outcome; the caller opens its page as confirmed. */
  onFound: (server: ToolServer) => void;
  onBack: () => void;
}

const NAME_LIMIT = 80;
const WAYS = ["none", "header", "oauth"] as const;
const FAILED_PROBE: ProbeResult = { auth_kind: "none", sure: false, issuer_host: null, refused: null };

type Choices = { state: "loading" } | { state: "failed" } | { state: "loaded"; choices: CredentialChoices };

/** Connecting a new system: its name and address, a probe of how to get in, then connect. */
export function ToolServerSetup({ known, onConnected, onFound, onBack }: ToolServerSetupProps) {
  const t = useTranslate();
  const [name, setName] = useState("");
  const [address, setAddress] = useState("");
  const [probedAddress, setProbedAddress] = useState<string | null>(null);
  const [probe, setProbe] = useState<ProbeResult | null>(null);
  const [probeFailed, setProbeFailed] = useState(false);
  const [probing, setProbing] = useState<string | null>(null);
  const [way, setWay] = useState<string>("none");
  const [choices, setChoices] = useState<Choices | null>(null);
  const [credential, setCredential] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [uncertain, setUncertain] = useState<{ name: string; url: string; way: string; credential: string | null } | null>(null);
  const probeGuard = useRequestGuard();
  const choicesGuard = useRequestGuard();
  const connectGuard = useRequestGuard();
  const errorLine = useRef<HTMLParagraphElement>(null);

  useEffect(() => {
    if (failure !== null) errorLine.current?.focus();
  }, [failure]);

  const runProbe = async () => {
    const url = address.trim();
    if (!looksLikeAddress(url) || url === probedAddress || url === probing) return;
    const current = probeGuard();
    setProbing(url);
    setFailure(null);
    let result: ProbeResult;
    let failed = false;
    try {
      result = readProbe(await apiClient.probeMcpServer(url));
    } catch (error) {
      if (error instanceof SessionChangedError) return;
      result = FAILED_PROBE;
      failed = true;
    }
    if (!current()) return;
    setProbing(null);
    setProbedAddress(url);
    setProbe(result);
    setProbeFailed(failed);
    setWay(result.auth_kind);
    setChoices(null);
    if (result.auth_kind === "header" && !result.refused) void loadChoices(url);
  };

  const loadChoices = async (url: string) => {
    const current = choicesGuard();
    setChoices({ state: "loading" });
    try {
      const loaded = readCredentialChoices(await apiClient.listMcpCredentials(url));
      if (!current()) return;
      setChoices({ state: "loaded", choices: loaded });
      // A choice made before stays only while it is still listed.
      setCredential((chosen) => (loaded.credentials.some((candidate) => candidate.id === chosen) ? chosen : null));
    } catch {
      if (current()) setChoices({ state: "failed" });
    }
  };

  const chooseWay = (next: string) => {
    setWay(next);
    if (next === "header" && probedAddress && (choices === null || choices.state === "failed")) void loadChoices(probedAddress);
  };

  const loaded = choices?.state === "loaded" ? choices.choices : null;
  const chosen = loaded?.credentials.find((candidate) => candidate.id === credential) ?? null;
  const enabled = canConnect({
    running,
    probedAddress,
    probing: probing !== null,
    refused: probe?.refused != null,
    authKind: way,
    name,
    address,
    credentials: way === "header" ? (loaded ? { loaded: true, durable: loaded.key_durable } : { loaded: false, durable: false }) : null,
    credential: chosen ? { id: chosen.id, allowed: chosen.allowed } : null,
  });

  const connect = async () => {
    if (!enabled || probedAddress === null) return;
    const sent = { name: name.trim(), url: probedAddress, way, credential: way === "header" ? credential : null };
    const current = connectGuard();
    setRunning(true);
    setFailure(null);
    try {
      const server = readServer(await apiClient.addMcpServer({ name: sent.name, url: sent.url, auth_kind: sent.way, credential_id: sent.credential }));
      if (!current()) return;
      setRunning(false);
      if (server) onConnected(server);
      else setUncertain(sent);
    } catch (error) {
      if (!current() || error instanceof SessionChangedError) return;
      setRunning(false);
      const mapped = connectFailure(serverSentence(error), sent.url);
      if (mapped.definite) setFailure(messageText(mapped.message, t));
      else setUncertain(sent);
    }
  };

  const check = async (): Promise<boolean> => {
    if (!uncertain || known === null) return false;
    const listed = readServers(await apiClient.listMcpServers());
    const candidates = listed.filter(
      (server) => server.name === uncertain.name && server.url === uncertain.url && server.auth_kind === uncertain.way && !known.some((old) => old.id === server.id),
    );
    if (candidates.length !== 1) return false;
    const found = candidates[0]!;
    const again = readServer(await apiClient.getMcpServer(found.id));
    if (!again || again.id !== found.id || again.name !== uncertain.name || again.connection !== null || again.status !== "connected") return false;
    if (again.url !== found.url || again.auth_kind !== found.auth_kind || again.owner_user_id !== found.owner_user_id) return false;
    const credentialFits =
      uncertain.way === "header" ? again.header_credential_id === uncertain.credential && again.credential_available : again.header_credential_id === null;
    if (!credentialFits) return false;
    onFound(again);
    return true;
  };

  const typedName = name.trim() === "" ? t("connect.setup.it") : name.trim();
  const probeLine = () => {
    if (!probe || probe.refused) return null;
    if (!probe.sure) return t("connect.setup.unsure");
    if (probe.auth_kind === "oauth") return probe.issuer_host ? t("connect.setup.issuer", { host: probe.issuer_host }) : t("connect.setup.noIssuer");
    if (probe.auth_kind === "header") return t("connect.setup.needs", { name: typedName });
    return t("connect.setup.open", { name: typedName });
  };
  const wayText: Record<(typeof WAYS)[number], [string, string]> = {
    none: ["connect.setup.none", "connect.setup.desc"],
    header: ["connect.setup.header", "connect.setup.how"],
    oauth: ["connect.setup.oauth", "connect.setup.once"],
  };

  if (uncertain) {
    return (
      <section className="tool-setup">
        <SetupSteps states={["current", "later", "later", "later"]} />
        <p role="alert">{t("connect.setup.unknown", { name: uncertain.name })}</p>
        <UnconfirmedChange check={check} onConfirmed={() => undefined} />
        <Actions>
          <Button onClick={onBack}>{t("common.back")}</Button>
        </Actions>
      </section>
    );
  }

  return (
    <section className="tool-setup">
      <h3 className="tool-setup__title">{t("connect.setup.system")}</h3>
      <SetupSteps states={["current", "later", "later", "later"]} />
      <TextField
        label={t("connect.manage.name")}
        value={name}
        maxLength={NAME_LIMIT}
        autoFocus
        placeholder={t("connect.setup.example")}
        disabled={running}
        onChange={(event) => setName(event.target.value)}
      />
      <TextField
        label={t("connect.manage.address")}
        hint={t("connect.setup.fixed")}
        value={address}
        type="url"
        placeholder={t("connect.setup.urlExample")}
        disabled={running}
        onChange={(event) => setAddress(event.target.value)}
        onBlur={() => void runProbe()}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            void runProbe();
          }
        }}
      />
      {probing !== null ? <p role="status">{t("connect.manage.checking", { name: hostOf(probing) })}</p> : null}
      {probeFailed ? <p role="alert">{t("connect.setup.probeFailed")}</p> : null}
      {probe?.refused && probedAddress ? (
        <p role="alert" className="tool-setup__refused">
          {messageText(probeRefusal(probe.refused, probedAddress), t)}
        </p>
      ) : null}
      {probe && !probe.refused ? (
        <fieldset className="tool-setup__ways" disabled={running}>
          <legend>{t("connect.manage.access")}</legend>
          {WAYS.map((id) => {
            const detected = probe.sure && probe.auth_kind === id;
            return (
              <Radio
                key={id}
                name="tool-setup-way"
                checked={way === id}
                onChange={() => chooseWay(id)}
                label={
                  <>
                    {t(wayText[id][0])}
                    {detected ? <span className="tool-setup__detected"> · {t(id === "header" ? "connect.setup.login" : "connect.setup.detected")}</span> : null}
                  </>
                }
                hint={t(wayText[id][1])}
              />
            );
          })}
          <p className="tool-setup__probe">{probeLine()}</p>
        </fieldset>
      ) : null}
      {way === "oauth" && probe && !probe.refused ? <p role="status">{t("connect.setup.unavailable")}</p> : null}
      {way === "header" && probe && !probe.refused ? (
        choices?.state === "failed" ? (
          <p role="alert">{t("connect.setup.keysFailed")}</p>
        ) : choices?.state === "loading" ? (
          <p role="status">{t("connect.manage.reading")}</p>
        ) : loaded && !loaded.key_durable ? (
          <p role="alert">{t("connect.setup.durable")}</p>
        ) : loaded ? (
          <CredentialPicker choices={loaded} value={credential} onChange={setCredential} system={typedName} disabled={running} />
        ) : null
      ) : null}
      {failure !== null ? (
        <p ref={errorLine} tabIndex={-1} role="alert" className="tool-setup__failure">
          {failure}
        </p>
      ) : null}
      <p className="tool-setup__footer">{t(running ? "connect.setup.wait" : "connect.setup.next")}</p>
      <Actions>
        <Button disabled={running} onClick={onBack}>
          {t("common.cancel")}
        </Button>
        <Button variant="primary" disabled={!enabled} busy={running} onClick={() => void connect()}>
          {running ? t("connect.setup.connecting", { name: name.trim() }) : failure !== null ? t("connect.retry") : t("connect.setup.title")}
        </Button>
      </Actions>
    </section>
  );
}
