import { useCallback, useEffect, useRef, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { edgeCall, mcpChange, settle } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { setupLink } from "./setupLink";
import { Button } from "../../client/kit";

export const SETUP_POLL_MS = 3_000;

export interface CatalogEntry {
  id: string;
  title: string;
  blurb: string;
  available: boolean;
  added: boolean;
}

interface SetupStep {
  id: string;
  title: string;
  done: boolean;
  url: unknown;
}

interface SetupInfo {
  connected: boolean;
  nextStep: string | null;
  steps: SetupStep[];
}

function readSetup(reply: Record<string, unknown>): SetupInfo {
  const steps = Array.isArray(reply.steps)
    ? reply.steps.filter(isPlainObject).map((step) => ({
        id: String(step.id ?? ""),
        title: String(step.title ?? ""),
        done: step.done === true,
        url: step.url,
      }))
    : [];
  return { connected: Boolean(reply.connected), nextStep: typeof reply.next_step === "string" ? reply.next_step : null, steps };
}

/** One tool server of the agent's catalog: add it (after the native question) and walk its set-up. */
export function CatalogCard({ entry, onChanged }: { entry: CatalogEntry; onChanged: () => void }) {
  const translate = useDesktopTranslate();
  const [phase, setPhase] = useState<"idle" | "installing" | "setup">("idle");
  const [error, setError] = useState<string | null>(null);
  const [setup, setSetup] = useState<SetupInfo | null>(null);
  const [code, setCode] = useState<string | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Polls overlap when the agent is slow: only the newest read is shown. A refused read
  // is shown until a later read succeeds; the set-up goes on being checked meanwhile.
  const setupRead = useRef(0);
  const setupRefusal = useRef<string | null>(null);
  const fetchSetup = useCallback(async () => {
    const mine = ++setupRead.current;
    const read = await settle(edgeCall("mcp.setup", { catalog_id: entry.id }), translate("desktop.tools.stateUnknown"));
    if (!mounted.current || mine !== setupRead.current) return;
    if (read.kind === "refused") {
      setupRefusal.current = read.message;
      setError(read.message);
    } else if (read.kind === "success") {
      const refusal = setupRefusal.current;
      setupRefusal.current = null;
      if (refusal !== null) setError((shown) => (shown === refusal ? null : shown));
      setSetup(readSetup(read.reply));
    }
  }, [entry.id, translate]);

  const polling = phase === "setup" && setup?.connected !== true;
  useEffect(() => {
    if (!polling) return;
    const timer = setInterval(() => void fetchSetup(), SETUP_POLL_MS);
    return () => clearInterval(timer);
  }, [polling, fetchSetup]);

  const install = async () => {
    setPhase("installing");
    setError(null);
    const read = await settle(
      mcpChange("mcp.install", { catalog_id: entry.id }),
      translate("desktop.tools.notAdded", { name: entry.title }),
    );
    if (!mounted.current) return;
    if (read.kind === "cancelled") return setPhase("idle");
    if (read.kind === "refused") {
      setError(read.message);
      return setPhase("idle");
    }
    onChanged();
    setPhase("setup");
    void fetchSetup();
  };

  const setUp = () => {
    setPhase("setup");
    void fetchSetup();
  };

  const pair = async () => {
    setError(null);
    const read = await settle(edgeCall("mcp.pair", { catalog_id: entry.id }), translate("desktop.tools.noCode"));
    if (!mounted.current) return;
    if (read.kind === "refused") setError(read.message);
    else if (read.kind === "success" && typeof read.reply.code === "string") setCode(read.reply.code);
  };

  let body;
  if (!entry.available) body = <p className="app-setting-help">{translate("desktop.tools.notYet")}</p>;
  else if (phase === "idle")
    body = entry.added ? (
      <Button aria-label={translate("desktop.tools.setUpThing", { name: entry.title })} onClick={setUp}>
        {translate("desktop.tools.setUp")}
      </Button>
    ) : (
      <Button aria-label={translate("desktop.tools.addThing", { name: entry.title })} onClick={() => void install()}>
        {translate("desktop.tools.add")}
      </Button>
    );
  else if (phase === "installing") body = <p role="status">{translate("desktop.tools.installing")}</p>;
  else if (setup?.connected) body = <p role="status">{translate("desktop.tools.ready")}</p>;
  else if (setup)
    body = (
      <>
        <ol>
          {setup.steps.map((step) => {
            const link = step.done ? null : setupLink(step.url);
            return (
              <li key={step.id}>
                {step.done ? <span aria-label={translate("desktop.tools.done", { name: step.title })}>{`✓ ${step.title}`}</span> : step.title}
                {link !== null && (
                  <>
                    {" "}
                    <a href={link} target="_blank" rel="noopener noreferrer">
                      {translate("desktop.tools.webStore")}
                    </a>
                  </>
                )}
                {!step.done && step.id === "pair" && (
                  <>
                    {" "}
                    <Button onClick={() => void pair()}>
                      {translate("desktop.tools.getCode")}
                    </Button>
                    {code !== null && (
                      <p>
                        <b className="app-catalog-code">{code}</b> {translate("desktop.tools.codeHowTo")}
                      </p>
                    )}
                  </>
                )}
              </li>
            );
          })}
        </ol>
        {setup.nextStep !== null && <p className="app-setting-help">{setup.nextStep}</p>}
      </>
    );

  return (
    <li className="app-catalog-card">
      <strong>{entry.title}</strong>
      {entry.blurb !== "" && <p className="app-setting-help">{entry.blurb}</p>}
      {body}
      {error !== null && <p role="alert">{error}</p>}
    </li>
  );
}
