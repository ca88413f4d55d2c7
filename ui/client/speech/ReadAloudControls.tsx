import { useTranslate } from "../i18n/useTranslate";
import type { ReadAloudPlayer } from "./useReadAloudPlayer";

/** The header's switch for reading replies aloud as they stream. */
export function ReadAloudToggle({ player }: { player: ReadAloudPlayer }) {
  const t = useTranslate();
  if (!player.enabled) return null;
  return (
    <button
      type="button"
      className={`kit-btn shell-header__read-aloud${player.autoPlay ? " is-active" : ""}`}
      aria-pressed={player.autoPlay}
      title={t("conversation.header.readAloudToggle")}
      onClick={player.toggleAutoPlay}
    >
      {t(player.autoPlay ? "conversation.header.readAloudOn" : "conversation.header.readAloudOff")}
    </button>
  );
}

/** A message's button: plays it, or stops it while it plays. */
export function ReadAloudButton({ player, id, text }: { player: ReadAloudPlayer; id: string; text: string }) {
  const t = useTranslate();
  if (!player.enabled) return null;
  const busy = player.playingId === id || player.loadingId === id;
  return (
    <button
      type="button"
      className={`kit-btn kit-read-aloud${busy ? " is-live" : ""}${player.loadingId === id ? " is-busy" : ""}`}
      aria-label={busy ? t("common.stop") : t("conversation.readAloud")}
      onClick={() => player.play(id, text)}
    />
  );
}
