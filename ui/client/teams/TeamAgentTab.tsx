import { useEffect, useState } from "react";
import { HeartbeatFields } from "../agents/HeartbeatFields";
import { heartbeatBody, heartbeatDraft, heartbeatProblem, type HeartbeatDraft } from "../agents/heartbeat";
import { readModelList, readProviderList, type ModelEntry, type ModelProvider } from "../agents/modelList";
import { ModelPicker } from "../agents/ModelPicker";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Select, TextArea, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { AvatarPicker } from "../templates/pieces";
import { failureText } from "./teamData";

/** What the agent is for is read by every conversation, so it stays short. */
export const PURPOSE_MAX = 2000;

const text = (value: unknown) => (typeof value === "string" ? value : "");

export interface TeamAgentDraft {
  name: string;
  avatar: string;
  purpose: string;
  system_prompt: string;
  notify_channel_id: string;
  models: ModelEntry[];
  heartbeat: HeartbeatDraft;
}

export function teamAgentDraft(settings: Record<string, unknown>): TeamAgentDraft {
  return {
    name: text(settings.name),
    avatar: text(settings.avatar),
    purpose: text(settings.purpose),
    system_prompt: text(settings.system_prompt),
    notify_channel_id: text(settings.notify_channel_id),
    models: readModelList(settings.models),
    heartbeat: heartbeatDraft(settings.heartbeat),
  };
}

const TEXTS = ["name", "avatar", "purpose", "system_prompt", "notify_channel_id"] as const;

/**
 * Only what changed since the settings were loaded, as the server takes it (name and purpose
 * trimmed): saving with no change sends an empty object.
 */
export function changedSettings(loaded: TeamAgentDraft, draft: TeamAgentDraft): Record<string, unknown> {
  const trimmed = { ...draft, name: draft.name.trim(), purpose: draft.purpose.trim() };
  const changed: Record<string, unknown> = {};
  for (const key of TEXTS) if (trimmed[key] !== loaded[key]) changed[key] = trimmed[key];
  if (JSON.stringify(draft.models) !== JSON.stringify(loaded.models)) changed.models = draft.models;
  const heartbeat = heartbeatBody(draft.heartbeat);
  if (JSON.stringify(heartbeat) !== JSON.stringify(heartbeatBody(loaded.heartbeat))) changed.heartbeat = heartbeat;
  return changed;
}

export interface TeamAgentTabProps {
  teamId: string;
  agentId: string;
  settings: Record<string, unknown>;
  isManager: boolean;
  onSaved: (settings: Record<string, unknown>) => void;
}

/** Name, picture, purpose, where hand-off notices go, and the advanced models, heartbeat and full instructions. */
export function TeamAgentTab({ teamId, agentId, settings, isManager, onSaved }: TeamAgentTabProps) {
  const t = useTranslate();
  const [loaded, setLoaded] = useState(() => teamAgentDraft(settings));
  const [draft, setDraft] = useState(loaded);
  const [advanced, setAdvanced] = useState(false);
  const [saving, setSaving] = useState(false);
  const [quietInvalid, setQuietInvalid] = useState(false);
  const [message, setMessage] = useState<{ error: boolean; text: string } | null>(null);
  // Only the manager pins a provider, and only their own.
  const [providers, setProviders] = useState<ModelProvider[]>([]);
  const begin = useRequestGuard(`${teamId}/${agentId}`);
  useEffect(() => {
    if (!isManager) return;
    let live = true;
    apiClient.listProviders().then(
      (answer) => live && setProviders(readProviderList(answer)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [isManager]);

  const channels = (Array.isArray(settings.notify_channels) ? settings.notify_channels.filter(isPlainObject) : []).filter((channel) => typeof channel.id === "string");
  const shared = Array.isArray(settings.shared_models) ? settings.shared_models.filter((model): model is string => typeof model === "string") : [];
  const lost = settings.notify_channel_lost === true && draft.notify_channel_id === "";
  const name = draft.name.trim() || loaded.name;
  const channelName = text(channels.find((channel) => channel.id === draft.notify_channel_id)?.name);
  const set = <K extends keyof TeamAgentDraft>(field: K) => (value: TeamAgentDraft[K]) => setDraft((current) => ({ ...current, [field]: value }));

  const modelsHint =
    draft.models.length === 0 ? "teams.settings.noModels" : !isManager ? "teams.settings.shared" : shared.length > 0 ? "teams.settings.models" : "teams.settings.noSharedModels";
  const notice = lost ? "agentEditor.team.handoff.lost" : draft.notify_channel_id !== "" ? "agentEditor.team.handoff.on" : "agentEditor.team.handoff.off";

  const save = async () => {
    if (saving) return;
    if (draft.name.trim() === "") {
      setMessage({ error: true, text: t("agentEditor.form.nameRequired") });
      return;
    }
    if (heartbeatProblem(draft.heartbeat)) {
      setAdvanced(true);
      setQuietInvalid(true);
      setMessage({ error: true, text: t("agentEditor.check.quietHours") });
      return;
    }
    setQuietInvalid(false);
    const current = begin();
    setSaving(true);
    setMessage(null);
    try {
      const answer = await apiClient.editTeamAgentSettings(teamId, agentId, changedSettings(loaded, draft));
      if (!current()) return;
      if (isPlainObject(answer)) {
        const fresh = teamAgentDraft(answer);
        setLoaded(fresh);
        setDraft(fresh);
        onSaved(answer);
      } else setLoaded(draft);
      setMessage({ error: false, text: t("common.saved") });
    } catch (failure) {
      if (current()) setMessage({ error: true, text: failureText(failure, failure instanceof Error && failure.message ? failure.message : t("agentEditor.saveFailed")) });
    } finally {
      if (current()) setSaving(false);
    }
  };

  return (
    <div className="team-agent-tab">
      <TextField label={t("agentEditor.form.name")} value={draft.name} maxLength={80} onChange={(event) => set("name")(event.target.value)} />
      <AvatarPicker value={draft.avatar} name={name} onChange={set("avatar")} />
      <TextArea
        label={t("agentEditor.form.purpose")}
        hint={t("agentEditor.team.purposeHint")}
        value={draft.purpose}
        maxLength={PURPOSE_MAX}
        rows={4}
        onChange={(event) => set("purpose")(event.target.value)}
      />
      <Select
        label={t("agentEditor.team.handoff.title")}
        hint={t(notice, { name, channel: `#${channelName}` })}
        value={draft.notify_channel_id}
        onChange={(event) => set("notify_channel_id")(event.target.value)}
      >
        <option value="">{t("agentEditor.team.handoff.none")}</option>
        {channels.map((channel) => (
          <option key={channel.id as string} value={channel.id as string}>
            {`#${text(channel.name)}`}
          </option>
        ))}
      </Select>
      <section className="team-agent-tab__advanced">
        <Button variant="quiet" aria-expanded={advanced} onClick={() => setAdvanced((open) => !open)}>
          {t("agentEditor.advanced.title")}
        </Button>
        <p className="settings-hint">{draft.system_prompt.trim() !== "" ? t("agentEditor.team.advancedLineFull") : t("agentEditor.team.advancedLine")}</p>
        {advanced ? (
          <>
            <p className="settings-hint" data-models-hint>
              {t(modelsHint)}
            </p>
            <ModelPicker label={t("agentEditor.group.models")} entries={draft.models} onChange={set("models")} canonicals={shared} providers={isManager ? providers : []} />
            <p className="settings-hint">{isManager ? t("teams.settings.managerTimer") : t("teams.settings.timer")}</p>
            <HeartbeatFields draft={draft.heartbeat} onChange={set("heartbeat")} quietInvalid={quietInvalid} />
            <TextArea label={t("teams.settings.prompt")} value={draft.system_prompt} rows={8} onChange={(event) => set("system_prompt")(event.target.value)} />
          </>
        ) : null}
      </section>
      {message !== null ? (
        <p role={message.error ? "alert" : "status"} className={message.error ? "team-dialog__error" : "settings-hint"}>
          {message.text}
        </p>
      ) : null}
      <Actions>
        <Button variant="primary" disabled={saving} busy={saving} onClick={() => void save()}>
          {t("teams.settings.save")}
        </Button>
      </Actions>
    </div>
  );
}
