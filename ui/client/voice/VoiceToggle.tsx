import { useTranslate } from "../i18n/useTranslate";

/** The header's switch for the hands-free conversation. */
export function VoiceToggle({ active, onStart, onStop }: { active: boolean; onStart(): void; onStop(): void }) {
  const t = useTranslate();
  return (
    <button
      type="button"
      className={`kit-btn shell-header__voice${active ? " is-active" : ""}`}
      aria-pressed={active}
      title={t("conversation.header.voiceToggle")}
      onClick={active ? onStop : onStart}
    >
      {t(active ? "conversation.header.voiceEnd" : "conversation.header.voiceStart")}
    </button>
  );
}
