import { useEffect, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { useDesktopStatusContext } from "../status/desktopStatusContext";
import { useVoiceEnrolmentContext } from "./voiceEnrolmentContext";
import { Button, TextField } from "../../client/kit";

export function VoiceEnrolmentSection() {
  const translate = useDesktopTranslate();
  const { status } = useDesktopStatusContext();
  const { state, start, cancel } = useVoiceEnrolmentContext();
  const [name, setName] = useState("");
  const user = isPlainObject(status?.status) && typeof status.status.user === "string" ? status.status.user : "";
  useEffect(() => {
    if (user !== "") setName((current) => (current === "" ? user : current));
  }, [user]);

  const enabled = isPlainObject(status?.voice) && Boolean(status.voice.enabled);
  if (!enabled && state.kind !== "running") return null;
  return (
    <section className="app-settings-voice" aria-label={translate("desktop.voice.title")}>
      <h3>{translate("desktop.voice.title")}</h3>
      {state.kind === "running" ? (
        <p role="status">
          {state.prompt !== null ? translate("desktop.voice.say", { line: state.prompt }) : translate("desktop.voice.gettingReady")}{" "}
          <Button onClick={cancel}>
            {translate("common.cancel")}
          </Button>
        </p>
      ) : (
        <div className="app-setting">
          <label htmlFor="voice-enrol-name">{translate("desktop.voice.whose")}</label>
          <TextField id="voice-enrol-name" type="text" value={name} onChange={(event) => setName(event.target.value)} />
          <span className="app-setting-help">{translate("desktop.voice.intro")}</span>
          <Button disabled={name.trim() === ""} onClick={() => void start(name.trim())}>
            {translate("desktop.voice.register")}
          </Button>
        </div>
      )}
      {state.kind === "done" && <p role="status">{translate("desktop.voice.done")}</p>}
      {state.kind === "failed" && <p role="alert">{state.message}</p>}
    </section>
  );
}
