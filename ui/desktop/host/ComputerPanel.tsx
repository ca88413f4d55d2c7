import { useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { agentService, configSave, edgeCall, settle, terminalFocus } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { homeForm } from "../status/homePaths";
import type { VoiceTo } from "./conversations";
import { currentVoiceMode, voiceCall, voiceOf, type VoiceMode } from "./voiceMode";
import { Button } from "../../client/kit";

export interface StatusTerminal {
  pid: number | null;
  sessionId: string;
  cwd: string;
  title: string;
  agent: string;
  streaming: boolean;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** The status's terminals; members of the wrong type count as absent. */
export function statusTerminals(status: unknown): StatusTerminal[] {
  const terminals = isPlainObject(status) && Array.isArray(status.terminals) ? status.terminals : [];
  return terminals.filter(isPlainObject).map((terminal) => ({
    pid: typeof terminal.pid === "number" ? terminal.pid : null,
    sessionId: text(terminal.session_id),
    cwd: text(terminal.cwd),
    title: text(terminal.session_title),
    agent: text(terminal.agent),
    streaming: terminal.streaming === true,
  }));
}

const MODE_KEYS: Record<VoiceMode, string> = {
  muted: "desktop.computer.voice.muted",
  ptt: "desktop.computer.voice.ptt",
  always: "desktop.computer.voice.listening",
};

interface Props {
  connected: boolean | null;
  status: unknown;
  voiceTo: VoiceTo | null;
  notice: string | null;
  dismiss: () => void;
}

/** The rail footer's view of this computer: the agent, the microphone, the terminals. */
export function ComputerPanel({ connected, status, voiceTo, notice, dismiss }: Props) {
  const t = useDesktopTranslate();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [menu, setMenu] = useState<"voice" | "terminals" | null>(null);

  const run = async (call: () => Promise<unknown>, fallback: string) => {
    setBusy(true);
    setError(null);
    const outcome = await settle(call(), fallback);
    setBusy(false);
    if (outcome.kind === "refused") setError(outcome.message);
  };

  if (connected !== true) {
    return (
      <section className="app-computer" aria-label={t("desktop.computer.title")}>
        <p>
          <span className="app-computer__dot" aria-label={t("desktop.computer.notConnected")}>
            ○
          </span>{" "}
          {t("desktop.computer.notRunning")}
        </p>
        {connected === false && (
          <Button
            disabled={busy}
            onClick={() => void run(() => agentService("start"), t("desktop.computer.startFailed"))}
          >
            {t("desktop.computer.start")}
          </Button>
        )}
        {error !== null && <p role="alert">{error}</p>}
      </section>
    );
  }

  const statusObject = isPlainObject(status) ? status : {};
  const inner = isPlainObject(statusObject.status) ? statusObject.status : {};
  const name = typeof inner.name === "string" && inner.name !== "" ? inner.name : t("desktop.computer.title");
  const voice = voiceOf(status);
  const showVoice = voice !== null && Boolean(voice.enabled || voice.active);
  const mode = voice ? currentVoiceMode(voice) : "ptt";
  const terminals = statusTerminals(status);

  const choose = (chosen: VoiceMode) => {
    setMenu(null);
    if (busy || !voice) return;
    const call = voiceCall(mode, chosen, Boolean(voice.active));
    if (!call) return;
    void run(
      () => (call.kind === "live" ? edgeCall(call.op, call.params) : configSave(call.changes)),
      t("desktop.computer.voice.changeFailed"),
    );
  };

  const goesTo =
    voiceTo === null
      ? null
      : voiceTo.kind === "unified"
        ? t("desktop.follow.allMessages", { agent: voiceTo.name })
        : `${voiceTo.name}, ${voiceTo.title || t("desktop.follow.thisConversation")}`;

  return (
    <section className="app-computer" aria-label={t("desktop.computer.title")}>
      <p>
        <span className="app-computer__dot is-connected" aria-label={t("desktop.computer.connected")}>
          ●
        </span>{" "}
        {name}
      </p>
      {showVoice && (
        <div className="app-computer__voice">
          <Button aria-haspopup="menu" aria-expanded={menu === "voice"} onClick={() => setMenu(menu === "voice" ? null : "voice")}>
            {`🎙 ${t(MODE_KEYS[mode])} ▾`}
          </Button>
          {menu === "voice" && (
            <ul role="menu">
              {(["muted", "ptt", "always"] as const).map((choice) => (
                <li key={choice} role="none">
                  <Button role="menuitemradio" aria-checked={choice === mode} onClick={() => choose(choice)}>
                    {t(MODE_KEYS[choice])}
                  </Button>
                </li>
              ))}
            </ul>
          )}
          {goesTo !== null && <p>{t("desktop.computer.voice.goesTo", { name: goesTo })}</p>}
          {typeof voice.problem === "string" && voice.problem !== "" && (
            <p>{t("desktop.computer.voice.problem", { problem: voice.problem })}</p>
          )}
        </div>
      )}
      {terminals.length > 0 && (
        <div className="app-computer__terminals">
          <Button aria-expanded={menu === "terminals"} onClick={() => setMenu(menu === "terminals" ? null : "terminals")}>
            {`⌨ ${t("desktop.computer.terminalCount", { count: terminals.length })}`}
          </Button>
          {menu === "terminals" && (
            <ul aria-label={t("desktop.computer.terminals")}>
              {terminals.map((terminal, index) => (
                <li key={index}>
                  <span aria-label={t(terminal.streaming ? "desktop.computer.working" : "desktop.computer.idle")}>
                    {terminal.streaming ? "●" : "○"}
                  </span>{" "}
                  {terminal.title || homeForm(terminal.cwd)}
                  <span className="app-computer__where">
                    {homeForm(terminal.cwd)}
                    {terminal.agent !== "" && ` · ${terminal.agent}`}
                  </span>
                  {terminal.pid !== null && (
                    <Button onClick={() => void run(() => terminalFocus(terminal.pid!), t("desktop.terminals.notFound"))}>
                      {t("desktop.computer.goToTerminal")}
                    </Button>
                  )}
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
      {error !== null && <p role="alert">{error}</p>}
      {notice !== null && (
        <p role="alert">
          {notice}{" "}
          <Button onClick={dismiss}>
            {t("desktop.computer.dismiss")}
          </Button>
        </p>
      )}
    </section>
  );
}
