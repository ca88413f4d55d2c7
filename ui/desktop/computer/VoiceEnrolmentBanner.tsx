import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import type { VoiceEnrolment } from "./voiceEnrolmentContext";
import { Button } from "../../client/kit";

/** The rail footer's line while a voice is being registered, wherever it was started. */
export function VoiceEnrolmentBanner({ enrolments }: { enrolments: VoiceEnrolment }) {
  const translate = useDesktopTranslate();
  const { state } = enrolments;
  if (state.kind !== "running") return null;
  return (
    <div role="status" className="app-enrol-banner">
      {state.prompt !== null
        ? translate("desktop.voice.registeringSay", { line: state.prompt })
        : translate("desktop.voice.registering")}{" "}
      <Button onClick={enrolments.cancel}>
        {translate("common.cancel")}
      </Button>
    </div>
  );
}
