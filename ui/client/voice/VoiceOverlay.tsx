import { useTranslate } from "../i18n/useTranslate";
import type { VoiceState } from "./voiceDetector";
import { Button } from "../kit";

const LABELS: Record<VoiceState, string> = {
  IDLE: "panel.voice.starting",
  LISTENING: "panel.voice.listening",
  TRANSCRIBING: "panel.voice.transcribing",
  WAITING: "panel.voice.thinking",
  AGENT_SPEAKING: "panel.voice.speaking",
};

export interface VoiceOverlayProps {
  state: VoiceState;
  transcript: string;
  onBargeIn(): void;
  onEnd(): void;
}

/** The voice bar: an orb, what the conversation is doing, the live words, and "End". */
export function VoiceOverlay({ state, transcript, onBargeIn, onEnd }: VoiceOverlayProps) {
  const t = useTranslate();
  const speaking = state === "AGENT_SPEAKING";
  const label = speaking ? `${t(LABELS[state])} · ${t("panel.voice.tapToInterrupt")}` : t(LABELS[state]);
  return (
    <div className={`voicebar voicebar--${state.toLowerCase().replace("_", "-")}`} role="status">
      {speaking ? (
        <Button
          className="voicebar__orb is-interruptible"
          aria-label={t("panel.voice.interrupt")}
          title={t("panel.voice.hint")}
          onClick={onBargeIn}
        />
      ) : (
        <span className="voicebar__orb" aria-hidden="true" />
      )}
      <span className="voicebar__state">{label}</span>
      <span className="voicebar__transcript">{transcript}</span>
      <Button className="voicebar__end" aria-label={t("panel.voice.endLabel")} onClick={onEnd}>
        {t("panel.voice.end")}
      </Button>
    </div>
  );
}
