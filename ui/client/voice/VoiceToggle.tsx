import { useTranslate } from "../i18n/useTranslate";
import { Button } from "../kit";

/** The header's switch for the hands-free conversation. */
export function VoiceToggle({ active, onStart, onStop }: { active: boolean; onStart(): void; onStop(): void }) {
  const t = useTranslate();
  return (
    <Button
      className={`shell-header__voice${active ? " is-active" : ""}`}
      aria-pressed={active}
      title={t("conversation.header.voiceToggle")}
      onClick={active ? onStop : onStart}
    >
      {t(active ? "conversation.header.voiceEnd" : "conversation.header.voiceStart")}
    </Button>
  );
}
