import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { isPlainObject } from "../kit/isPlainObject";
import { ModelPicker } from "./ModelPicker";
import { PreviewPlayer } from "./previewPlayer";
import { errorText, useSettingsData } from "./settingsContext";
import { SPEED_MAX, SPEED_MIN, SPEED_STEP, speedText, storedSpeed } from "./voiceSpeed";
import { Button, IconButton, IconClose, Select, TextField } from "../kit";

const LANGUAGES = ["en", "es"] as const;
const MOST_NAME_CHARACTERS = 40;

interface VoiceOption {
  id: string;
  label: string;
}

function voiceOptions(voices: Record<string, unknown> | null, language: string): VoiceOption[] {
  const list = voices?.[language];
  return Array.isArray(list)
    ? list.filter(isPlainObject).map((voice) => ({ id: String(voice.id ?? ""), label: String(voice.label ?? voice.id ?? "") }))
    : [];
}

function Voices() {
  const translate = useTranslate();
  const { voices, settings, updateSettings, reportError, isOpen } = useSettingsData();
  const [chosen, setChosen] = useState<Record<string, string>>(() =>
    Object.fromEntries(LANGUAGES.map((language) => [language, String(settings[`voice_${language}`] ?? "")])),
  );
  const [speed, setSpeed] = useState(() => storedSpeed(settings.voice_speed));
  const [serviceName, setServiceName] = useState<string | null>(null);
  const [previewError, setPreviewError] = useState<string | null>(null);
  const player = useRef<PreviewPlayer | null>(null);
  useEffect(() => {
    apiClient.getTTSConfig().then(
      (config) => isOpen() && setServiceName(isPlainObject(config) && typeof config.service === "string" ? config.service : null),
      () => undefined,
    );
    return () => player.current?.stop();
  }, [isOpen]);

  if (voices === null) return <p className="settings-hint">{translate("settings.voices.unavailable")}</p>;
  const defaults = isPlainObject(voices.defaults) ? voices.defaults : {};

  const choose = async (language: string, voice: string) => {
    const previous = chosen[language] ?? "";
    setChosen({ ...chosen, [language]: voice });
    try {
      await updateSettings({ [`voice_${language}`]: voice });
    } catch (error) {
      setChosen((current) => ({ ...current, [language]: previous }));
      reportError(errorText(error));
    }
  };
  const preview = async (language: string) => {
    setPreviewError(null);
    player.current ??= new PreviewPlayer();
    const current = player.current;
    current.stop();
    try {
      const audio = await apiClient.previewVoice(language, chosen[language] ?? "", Number(speedText(speed)));
      if (!isOpen()) return;
      await current.play(audio);
    } catch {
      if (isOpen()) setPreviewError(translate("settings.voices.previewFailed"));
    }
  };
  const saveSpeed = () => {
    void updateSettings({ voice_speed: speedText(speed) }).catch((error: unknown) => reportError(errorText(error)));
  };

  return (
    <section className="settings-section">
      <h3>{translate("settings.voices.title")}</h3>
      <p className="settings-hint">{translate("settings.voices.desc")}</p>
      {LANGUAGES.map((language) => {
        const options = voiceOptions(voices, language);
        const stored = chosen[language] ?? "";
        const offered = stored === "" || options.some((option) => option.id === stored);
        const fallback = options.find((option) => option.id === defaults[language])?.label;
        return (
          <div key={language} className="settings-voice">
            <label>
              {translate(`settings.voices.lang.${language}`)}{" "}
              <Select value={offered ? stored : ""} onChange={(event) => void choose(language, event.target.value)}>
                <option value="">{translate("settings.voices.default")}</option>
                {options.map((option) => (
                  <option key={option.id} value={option.id}>
                    {option.label}
                  </option>
                ))}
              </Select>
            </label>{" "}
            <Button title={translate(`settings.voices.previewHint.${language}`)} onClick={() => void preview(language)}>
              {translate("settings.voices.preview")}
            </Button>
            {!offered && (
              <p className="settings-hint">
                {translate("settings.voices.notOffered", {
                  service: serviceName ?? translate("settings.voices.thisService"),
                  voice: fallback ?? translate("settings.voices.itsDefault"),
                })}
              </p>
            )}
          </div>
        );
      })}
      <label>
        {translate("settings.voices.speed")}{" "}
        <input
          type="range"
          min={SPEED_MIN}
          max={SPEED_MAX}
          step={SPEED_STEP}
          value={speed}
          onChange={(event) => setSpeed(Number(event.target.value))}
          onPointerUp={saveSpeed}
          onKeyUp={saveSpeed}
        />{" "}
        {`${speedText(speed)}×`}
      </label>
      {previewError !== null && <p role="alert">{previewError}</p>}
    </section>
  );
}

function VoiceProfiles() {
  const translate = useTranslate();
  const { isOpen } = useSettingsData();
  const [profiles, setProfiles] = useState<Record<string, unknown>[] | null>(null);
  const [computers, setComputers] = useState<Map<string, string>>(new Map());
  const [failed, setFailed] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<{ id: string; name: string } | null>(null);

  const load = useCallback(async () => {
    setFailed(false);
    try {
      const [answer, machines] = await Promise.all([apiClient.listVoiceProfiles(), apiClient.listEdgeComputers().catch(() => [])]);
      if (!isOpen()) return;
      const list = isPlainObject(answer) && Array.isArray(answer.profiles) ? answer.profiles : Array.isArray(answer) ? answer : [];
      setProfiles(list.filter(isPlainObject));
      const machineList = isPlainObject(machines) && Array.isArray(machines.computers) ? machines.computers : Array.isArray(machines) ? machines : [];
      setComputers(new Map(machineList.filter(isPlainObject).map((machine) => [String(machine.id), String(machine.name ?? machine.id)])));
    } catch {
      if (isOpen()) setFailed(true);
    }
  }, [isOpen]);
  useEffect(() => {
    void load();
  }, [load]);

  const act = async (work: () => Promise<unknown>, failure: string) => {
    setProblem(null);
    try {
      await work();
      await load();
    } catch (error) {
      const detail = error instanceof Error && error.message !== "" ? error.message : translate(failure);
      if (isOpen()) setProblem(detail);
    }
  };

  return (
    <section className="settings-section">
      <h3>{translate("settings.voiceProfiles.title")}</h3>
      <p className="settings-hint">{translate("settings.voiceProfiles.desc")}</p>
      {failed ? (
        <p role="alert">
          {translate("settings.voiceProfiles.loadFailed")}{" "}
          <Button onClick={() => void load()}>
            {translate("settings.voiceProfiles.retry")}
          </Button>
        </p>
      ) : profiles !== null && profiles.length === 0 ? (
        <p className="settings-hint">{translate("settings.voiceProfiles.none")}</p>
      ) : (
        <ul>
          {(profiles ?? []).map((profile) => {
            const id = String(profile.id ?? "");
            const name = String(profile.name ?? "");
            const held = Array.isArray(profile.computers) ? profile.computers.map((machine) => computers.get(String(machine)) ?? String(machine)) : [];
            return (
              <li key={id}>
                {renaming?.id === id ? (
                  <TextField
                    aria-label={translate("settings.voiceProfiles.newName")}
                    maxLength={MOST_NAME_CHARACTERS}
                    value={renaming.name}
                    onChange={(event) => setRenaming({ id, name: event.target.value })}
                    onKeyDown={(event) => {
                      if (event.key === "Enter" && renaming.name.trim() !== "") {
                        const next = renaming.name.trim();
                        setRenaming(null);
                        void act(() => apiClient.renameVoiceProfile(id, next), "settings.voiceProfiles.renameFailed");
                      }
                    }}
                  />
                ) : (
                  <strong>{name}</strong>
                )}{" "}
                <span className="settings-hint">
                  {translate("settings.voiceProfiles.on", {
                    computers: held.length > 0 ? held.join(", ") : translate("settings.voiceProfiles.noComputers"),
                  })}
                </span>{" "}
                <Button aria-label={translate("settings.voiceProfiles.renameName", { name })} onClick={() => setRenaming({ id, name })}>
                  {translate("settings.voiceProfiles.rename")}
                </Button>
                <IconButton icon={IconClose}
                  label={translate("settings.voiceProfiles.deleteName", { name })}
                  onClick={() => {
                    if (window.confirm(translate("settings.voiceProfiles.confirmDelete", { name }))) {
                      void act(() => apiClient.deleteVoiceProfile(id), "settings.voiceProfiles.deleteFailed");
                    }
                  }} />
              </li>
            );
          })}
        </ul>
      )}
      {problem !== null && <p role="alert">{problem}</p>}
    </section>
  );
}

export function VoiceTab() {
  const translate = useTranslate();
  const { isAdmin, providers } = useSettingsData();
  return (
    <>
      {isAdmin && (
        <section className="settings-section">
          <h3>{translate("settings.voice.title")}</h3>
          <p className="settings-hint">{translate("settings.voice.desc")}</p>
          {providers.length === 0 ? (
            <p className="settings-hint">{translate("settings.voice.noProvider")}</p>
          ) : (
            <ModelPicker
              label={translate("settings.voice.title")}
              providerField="voice_provider_id"
              modelField="voice_model"
              emptyLabel={translate("settings.voice.sameAsConversation")}
            />
          )}
        </section>
      )}
      <Voices />
      <VoiceProfiles />
    </>
  );
}
