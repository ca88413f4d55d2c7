import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { agentService, configSave, edgeCall, signIn } from "../desktopCommands";
import { settingText } from "../i18n/settingText";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { useDesktopStatusContext } from "../status/desktopStatusContext";
import { RestartStateLine } from "../status/RestartStateLine";
import { useRestartCoordinatorContext } from "../status/restartCoordinatorContext";
import { serverOrigin } from "./serverOrigin";
import { Button, Checkbox, Radio, TextField } from "../../client/kit";

export const SHARE_KEYS = ["computer_enabled", "desktop_enabled", "voice_enabled", "inference_enabled"] as const;
/** How long a started agent may take to connect before the agent step warns. */
export const AGENT_START_WATCH_MS = 20_000;

type Step = "agent" | "sign-in" | "name" | "share" | "done";
type Values = Record<string, unknown>;
type SchemaRow = { key: string; label?: unknown; help?: unknown };

const NOT_STARTED = "The agent did not start.";
const NOT_STAYING =
  "The agent started but didn't stay running. If Ovra was just installed, run its installer again with your server (install.sh --api …).";

interface FirstRunWizardProps {
  onDone: () => void;
  canCorrect: boolean;
  onRetire: () => void;
}

/** The steps a new computer goes through: its agent running, signed in, named, shared. */
export function FirstRunWizard({ onDone, canCorrect, onRetire }: FirstRunWizardProps) {
  const translate = useDesktopTranslate();
  const { connected, status } = useDesktopStatusContext();
  const restarts = useRestartCoordinatorContext();
  const [step, setStep] = useState<Step>("agent");
  const [values, setValues] = useState<Values>({});
  const [schema, setSchema] = useState<SchemaRow[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [started, setStarted] = useState(false);
  const restartKeys = useRef<string[]>([]);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const signedIn = isPlainObject(status) ? status.signed_in : undefined;
  useEffect(() => {
    if (step !== "agent" || connected !== true || !isPlainObject(status)) return;
    if (signedIn === true) onDone();
    else setStep("sign-in");
  }, [step, connected, status, signedIn, onDone]);

  const requestRestart = restarts.request;
  useEffect(() => {
    if (step === "done") requestRestart([...restartKeys.current]);
  }, [step, requestRestart]);

  useEffect(() => {
    if (connected !== true) {
      setValues({});
      return;
    }
    let current = true;
    void edgeCall("config.get").then(
      (reply) => {
        if (!current || !isPlainObject(reply) || reply.ok === false) return;
        if (isPlainObject(reply.values)) setValues(reply.values);
        if (Array.isArray(reply.schema)) {
          setSchema(reply.schema.filter((row): row is SchemaRow => isPlainObject(row) && typeof row.key === "string"));
        }
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [connected]);

  useEffect(() => {
    if (!started || step !== "agent") return;
    const timer = setTimeout(() => setError(NOT_STAYING), AGENT_START_WATCH_MS);
    return () => clearTimeout(timer);
  }, [started, step]);

  const pending = isPlainObject(status) ? status.restart_pending : undefined;
  const destination =
    connected === true &&
    signedIn === false &&
    Array.isArray(pending) &&
    !pending.includes("ovra_api") &&
    typeof values.ovra_api === "string"
      ? serverOrigin(values.ovra_api)
      : null;

  const run = useCallback(async (action: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await action();
    } finally {
      if (mounted.current) setBusy(false);
    }
  }, []);

  const save = async (changes: Values): Promise<boolean> => {
    const kept = Object.fromEntries(Object.entries(changes).filter(([key, value]) => values[key] !== value));
    if (Object.keys(kept).length === 0) return true;
    let reply: unknown;
    try {
      reply = await configSave(kept);
    } catch {
      reply = { ok: false };
    }
    if (isPlainObject(reply) && reply.cancelled === true) return false;
    if (isPlainObject(reply) && reply.ok === false) {
      const message = reply.error;
      setError(typeof message === "string" && message !== "" ? message : translate("desktop.firstrun.saveFailed"));
      return false;
    }
    setValues((previous) => ({ ...previous, ...kept }));
    if (isPlainObject(reply) && Array.isArray(reply.restart)) {
      for (const key of reply.restart) {
        if (typeof key === "string" && !restartKeys.current.includes(key)) restartKeys.current.push(key);
      }
    }
    return true;
  };

  const startAgent = () =>
    run(async () => {
      let reply: unknown;
      try {
        reply = await agentService("start");
      } catch {
        reply = { ok: false };
      }
      if (isPlainObject(reply) && reply.ok === false) {
        const message = reply.error;
        setError(typeof message === "string" && message !== "" ? message : NOT_STARTED);
      } else {
        setStarted(true);
      }
    });

  let body: JSX.Element;
  switch (step) {
    case "agent":
      body = (
        <>
          <p>Ovra's agent isn't running on this computer.</p>
          <Button disabled={busy} onClick={() => void startAgent()}>
            Start the agent
          </Button>
        </>
      );
      break;
    case "sign-in":
      body =
        destination === null ? (
          <p role="status">{translate("desktop.install.unknown")}</p>
        ) : (
          <>
            <p className="app-setup-destination">
              {translate("desktop.install.destination")}{" "}
              <strong dir="ltr">{destination}</strong>
            </p>
            <p>{translate(canCorrect ? "desktop.install.correction" : "desktop.install.verify")}</p>
            <SignInForm
              busy={busy}
              onSubmit={(params) =>
                run(async () => {
                  let reply: unknown;
                  try {
                    reply = await signIn(params);
                  } catch {
                    onRetire();
                    setError(translate("desktop.firstrun.signInFailed"));
                    return;
                  }
                  if (isPlainObject(reply) && reply.setupRetired === true) onRetire();
                  if (isPlainObject(reply) && reply.cancelled === true) return;
                  if (isPlainObject(reply) && reply.ok === false) {
                    const message = reply.error;
                    setError(typeof message === "string" && message !== "" ? message : translate("desktop.firstrun.signInFailed"));
                    return;
                  }
                  setStep("name");
                })
              }
            />
          </>
        );
      break;
    case "name":
      body = (
        <NameStep
          key={String(values.agent_name ?? "")}
          initial={typeof values.agent_name === "string" ? values.agent_name : ""}
          busy={busy}
          onNext={(name) =>
            run(async () => {
              if (await save({ agent_name: name })) setStep("share");
            })
          }
          onSkip={() => setStep("share")}
        />
      );
      break;
    case "share":
      body = (
        <ShareStep
          key={SHARE_KEYS.map((key) => String(Boolean(values[key]))).join(" ")}
          values={values}
          schema={schema}
          busy={busy}
          onNext={(chosen) =>
            run(async () => {
              if (await save(chosen)) setStep("done");
            })
          }
          onSkip={() => setStep("done")}
        />
      );
      break;
    case "done":
      body = (
        <>
          <p>{translate("desktop.firstrun.done")}</p>
          <RestartStateLine state={restarts.state} onApplyNow={restarts.applyNow} />
          <Button variant="primary" onClick={onDone}>
            {translate("desktop.firstrun.start")}
          </Button>
        </>
      );
      break;
  }

  return (
    <section className="app-firstrun" aria-labelledby="firstrun-heading">
      <h1 id="firstrun-heading">{translate("desktop.firstrun.title")}</h1>
      {body}
      {error !== null && <p role="alert">{error}</p>}
    </section>
  );
}

type SignInParams = { code: string } | { email: string; password: string };

/**
 * The password lives only in the field while it is typed; it is handed to the sign-in
 * call and the field is emptied whatever the outcome, so no copy stays on the page.
 */
function SignInForm({ busy, onSubmit }: { busy: boolean; onSubmit: (params: SignInParams) => Promise<void> }) {
  const translate = useDesktopTranslate();
  const [method, setMethod] = useState<"code" | "password">("password");
  const [code, setCode] = useState("");
  const [email, setEmail] = useState("");
  const password = useRef<HTMLInputElement>(null);
  const [passwordEmpty, setPasswordEmpty] = useState(true);

  const blank = method === "code" ? code.trim() === "" : email.trim() === "" || passwordEmpty;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy || blank) return;
    const field = password.current;
    const params: SignInParams =
      method === "code" ? { code: code.trim() } : { email: email.trim(), password: field?.value ?? "" };
    void onSubmit(params).finally(() => {
      if (field) field.value = "";
      setPasswordEmpty(true);
    });
  };

  return (
    <form className="app-sign-in" onSubmit={submit}>
      <fieldset className="app-sign-in-method">
        <legend>{translate("desktop.install.signInMethod")}</legend>
        <Radio label={translate("desktop.install.code")} name="sign-in-method" checked={method === "code"} onChange={() => setMethod("code")} />
        <Radio label={translate("desktop.install.password")}
            name="sign-in-method"
            checked={method === "password"}
            onChange={() => setMethod("password")} />
      </fieldset>
      {method === "code" ? (
        <label>
          {translate("desktop.install.pairing")}
          <TextField value={code} autoComplete="off" onChange={(event) => setCode(event.target.value)} />
        </label>
      ) : (
        <>
          <label>
            {translate("desktop.firstrun.email")}
            <TextField type="email" value={email} onChange={(event) => setEmail(event.target.value)} />
          </label>
          <label>
            {translate("desktop.firstrun.password")}
            <TextField
              ref={password}
              type="password"
              autoComplete="current-password"
              onChange={(event) => setPasswordEmpty(event.target.value === "")}
            />
          </label>
        </>
      )}
      <Button type="submit" variant="primary" disabled={busy || blank}>
        {translate("desktop.firstrun.signIn")}
      </Button>
    </form>
  );
}

function NameStep(props: { initial: string; busy: boolean; onNext: (name: string) => void; onSkip: () => void }) {
  const translate = useDesktopTranslate();
  const [name, setName] = useState(props.initial);
  return (
    <form
      onSubmit={(event) => {
        event.preventDefault();
        if (!props.busy && name.trim() !== "") props.onNext(name.trim());
      }}
    >
      <label>
        {translate("desktop.firstrun.computerName")}
        <TextField value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <Button type="submit" variant="primary" disabled={props.busy || name.trim() === ""}>
        {translate("desktop.firstrun.next")}
      </Button>
      <Button onClick={props.onSkip}>
        {translate("desktop.firstrun.skip")}
      </Button>
    </form>
  );
}

function ShareStep(props: {
  values: Values;
  schema: SchemaRow[];
  busy: boolean;
  onNext: (chosen: Values) => void;
  onSkip: () => void;
}) {
  const translate = useDesktopTranslate();
  const [chosen, setChosen] = useState<Record<string, boolean>>(() =>
    Object.fromEntries(SHARE_KEYS.map((key) => [key, Boolean(props.values[key])])),
  );
  return (
    <div>
      <p>{translate("desktop.firstrun.share.question")}</p>
      {SHARE_KEYS.map((key) => {
        const row = props.schema.find((entry) => entry.key === key) ?? { key };
        const help = settingText(translate, row, "help");
        return (
          <Checkbox
            key={key}
            frameClassName="app-setting-share"
            label={settingText(translate, row, "label")}
            hint={help !== "" ? help : undefined}
            checked={chosen[key]}
            onChange={(event) => setChosen((previous) => ({ ...previous, [key]: event.target.checked }))}
          />
        );
      })}
      <Button variant="primary" disabled={props.busy} onClick={() => props.onNext(chosen)}>
        {translate("desktop.firstrun.next")}
      </Button>
      <Button onClick={props.onSkip}>
        {translate("desktop.firstrun.skip")}
      </Button>
    </div>
  );
}
