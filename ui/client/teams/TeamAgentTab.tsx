import { useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Select, TextArea, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { failureText } from "./teamData";

/** What the agent is for is read by every conversation, so it stays short. */
export const PURPOSE_MAX = 2000;

const text = (value: unknown) => (typeof value === "string" ? value : "");

interface Draft {
  name: string;
  avatar: string;
  purpose: string;
  system_prompt: string;
  notify_channel_id: string;
}

function draftOf(settings: Record<string, unknown>): Draft {
  return {
    name: text(settings.name),
    avatar: text(settings.avatar),
    purpose: text(settings.purpose),
    system_prompt: text(settings.system_prompt),
    notify_channel_id: text(settings.notify_channel_id),
  };
}

/** The fields that differ from what was loaded, as the server takes them (name and purpose trimmed). */
export function changedSettings(loaded: Draft, draft: Draft): Record<string, string> {
  const sent: Draft = { ...draft, name: draft.name.trim(), purpose: draft.purpose.trim() };
  return Object.fromEntries((Object.keys(sent) as (keyof Draft)[]).filter((key) => sent[key] !== loaded[key]).map((key) => [key, sent[key]]));
}

export interface TeamAgentTabProps {
  teamId: string;
  agentId: string;
  settings: Record<string, unknown>;
  isManager: boolean;
  onSaved: (settings: Record<string, unknown>) => void;
}

/** Name, purpose, where hand-off notices go, and the agent's full instructions. */
export function TeamAgentTab({ teamId, agentId, settings, isManager, onSaved }: TeamAgentTabProps) {
  const t = useTranslate();
  const [loaded, setLoaded] = useState(() => draftOf(settings));
  const [draft, setDraft] = useState(loaded);
  const [advanced, setAdvanced] = useState(false);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<{ error: boolean; text: string } | null>(null);
  const begin = useRequestGuard(`${teamId}/${agentId}`);
  const channels = (Array.isArray(settings.notify_channels) ? settings.notify_channels.filter(isPlainObject) : []).filter((channel) => typeof channel.id === "string");
  const lost = settings.notify_channel_lost === true && draft.notify_channel_id === "";
  const name = draft.name.trim() || loaded.name;
  const models = Array.isArray(settings.models) ? settings.models : [];
  const shared = Array.isArray(settings.shared_models) ? settings.shared_models : [];
  const set = (field: keyof Draft) => (value: string) => setDraft((current) => ({ ...current, [field]: value }));

  const modelsHint = models.length === 0 ? "teams.settings.noModels" : !isManager ? "teams.settings.shared" : shared.length > 0 ? "teams.settings.models" : "teams.settings.noSharedModels";
  const notice = lost ? "teams.agent.noticeLost" : draft.notify_channel_id !== "" ? "teams.agent.noticeOn" : "teams.agent.noticeOff";

  const save = async () => {
    if (saving) return;
    if (draft.name.trim() === "") {
      setMessage({ error: true, text: t("teams.agent.nameNeeded") });
      return;
    }
    const current = begin();
    setSaving(true);
    setMessage(null);
    try {
      const answer = await apiClient.editTeamAgentSettings(teamId, agentId, changedSettings(loaded, draft));
      if (!current()) return;
      const next = isPlainObject(answer) ? answer : { ...settings, ...changedSettings(loaded, draft) };
      const fresh = draftOf(next);
      setLoaded(fresh);
      setDraft(fresh);
      onSaved(next);
      setMessage({ error: false, text: t("teams.agent.saved") });
    } catch (failure) {
      if (current()) setMessage({ error: true, text: failureText(failure, failure instanceof Error && failure.message ? failure.message : t("teams.agent.saveFailed")) });
    } finally {
      if (current()) setSaving(false);
    }
  };

  return (
    <div className="team-agent-tab">
      <TextField label={t("teams.agent.name")} value={draft.name} maxLength={80} onChange={(event) => set("name")(event.target.value)} />
      <TextArea
        label={t("teams.agent.purpose")}
        hint={t("teams.agent.purposeHint")}
        value={draft.purpose}
        maxLength={PURPOSE_MAX}
        rows={4}
        onChange={(event) => set("purpose")(event.target.value)}
      />
      <Select label={t("teams.agent.notices")} hint={t(notice, { name })} value={draft.notify_channel_id} onChange={(event) => set("notify_channel_id")(event.target.value)}>
        <option value="">{t("teams.agent.noticesNone")}</option>
        {channels.map((channel) => (
          <option key={channel.id as string} value={channel.id as string}>
            {`#${text(channel.name)}`}
          </option>
        ))}
      </Select>
      <section className="team-agent-tab__advanced">
        <Button variant="quiet" aria-expanded={advanced} onClick={() => setAdvanced((open) => !open)}>
          {t("teams.agent.advanced")}
        </Button>
        <p className="settings-hint">{draft.system_prompt.trim() !== "" ? t("teams.agent.advancedPrompt") : t("teams.agent.advancedHint")}</p>
        {advanced ? (
          <>
            <p className="settings-hint" data-models-hint>
              {t(modelsHint)}
            </p>
            <p className="settings-hint">{isManager ? t("teams.settings.managerTimer") : t("teams.settings.timer")}</p>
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
