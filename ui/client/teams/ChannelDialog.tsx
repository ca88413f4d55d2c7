import { useEffect, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { Button } from "../kit/Button";
import { Switch } from "../kit/Check";
import { Dialog } from "../kit/Dialog";
import { TextField } from "../kit/Field";
import { failureText } from "./teamData";
import { agentGone, channelChanges, channelFieldsOf, membersAfter, type ChannelFields } from "./teamRules";
import type { TeamAgent } from "./teamList";

// The team screens' dialogs speak fixed English.
const TEXT = {
  newTitle: "New internal channel",
  editTitle: "Edit channel",
  lead: "Only the team and its agents can read it.",
  loading: "Loading the channel…",
  loadFailed: "The channel could not be loaded: ",
  name: "Name",
  namePlaceholder: "e.g. content",
  description: "Description",
  descriptionNote: " — optional; what this channel is for",
  descriptionPlaceholder: "e.g. Blog posts and newsletters.",
  agents: "Agents",
  agentsNote: " — only these can be @mentioned and answer here",
  chosen: (count: number) => ` · ${count} chosen`,
  add: "Add to channel",
  remove: "Remove from channel",
  noAgents: "The team has no agents.",
  noneChosen: "No agents chosen: nobody here can be @mentioned until you add some.",
  create: "Create",
  creating: "Creating…",
  save: "Save",
  saving: "Saving…",
  cancel: "Cancel",
  createFailed: "Could not create the channel",
  saveFailed: "Could not save the channel",
  gone: "One of these agents no longer exists. Close this and open it again.",
};

const EMPTY: ChannelFields = { name: "", description: "", members: [] };

function reasonOf(error: unknown, fallback: string): string {
  return agentGone(error) ? TEXT.gone : failureText(error, fallback);
}

/**
 * A team's internal channel, new or edited. Saving writes only what changed; a member
 * change is applied to the channel as it is at that moment, so someone else's change in
 * between is kept.
 */
export function ChannelDialog(props: { api: ApiClient; teamId: string; channelId?: string; agents: readonly TeamAgent[]; onClose: () => void; onSaved: (channelId: string | null) => void }) {
  const { api, teamId, channelId } = props;
  const [original, setOriginal] = useState<ChannelFields | null>(channelId ? null : EMPTY);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [edited, setEdited] = useState<ChannelFields>(EMPTY);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!channelId) return;
    let live = true;
    api.teamChannels.get(teamId, channelId).then(
      (channel) => {
        if (!live) return;
        const fields = channelFieldsOf(channel);
        setOriginal(fields);
        setEdited(fields);
      },
      (failure: unknown) => live && setLoadError(TEXT.loadFailed + (failure instanceof Error ? failure.message : "")),
    );
    return () => {
      live = false;
    };
  }, [api, teamId, channelId]);

  const changed = original !== null && Object.keys(channelChanges(original, edited)).length > 0;
  const close = () => {
    if (!saving && !changed) props.onClose();
  };

  const submit = async () => {
    if (!original || !edited.name.trim()) return;
    setSaving(true);
    setError(null);
    try {
      if (!channelId) {
        const created = await api.teamChannels.create(teamId, { name: edited.name.trim(), description: edited.description.trim(), member_agent_ids: edited.members });
        props.onSaved(typeof (created as { id?: unknown })?.id === "string" ? (created as { id: string }).id : null);
        return;
      }
      const changes = channelChanges(original, edited);
      const body: Record<string, unknown> = {};
      if (changes.name !== undefined) body.name = changes.name;
      if (changes.description !== undefined) body.description = changes.description;
      if (changes.members) {
        const fresh = channelFieldsOf(await api.teamChannels.get(teamId, channelId));
        const members = membersAfter(fresh.members, changes.members);
        if (members) body.member_agent_ids = members;
      }
      if (Object.keys(body).length > 0) await api.teamChannels.update(teamId, channelId, body);
      props.onSaved(channelId);
    } catch (failure) {
      setError(reasonOf(failure, channelId ? TEXT.saveFailed : TEXT.createFailed));
    } finally {
      setSaving(false);
    }
  };

  const toggle = (id: string) =>
    setEdited((current) => ({ ...current, members: current.members.includes(id) ? current.members.filter((member) => member !== id) : [...current.members, id] }));
  const chosen = props.agents.filter((agent) => edited.members.includes(agent.id)).length;

  return (
    <Dialog
      title={channelId ? TEXT.editTitle : TEXT.newTitle}
      onClose={close}
      closeLabel={TEXT.cancel}
      footer={
        <>
          <Button variant="secondary" disabled={saving} onClick={props.onClose}>
            {TEXT.cancel}
          </Button>
          <Button variant="primary" busy={saving} disabled={saving || !original || !edited.name.trim()} onClick={() => void submit()}>
            {channelId ? (saving ? TEXT.saving : TEXT.save) : saving ? TEXT.creating : TEXT.create}
          </Button>
        </>
      }
    >
      <div className="team-channel-dialog" data-channel-dialog={channelId ?? "new"}>
        <p>{TEXT.lead}</p>
        {loadError ? <p role="alert">{loadError}</p> : !original ? <p>{TEXT.loading}</p> : null}
        {original ? (
          <>
            <TextField label={TEXT.name} placeholder={TEXT.namePlaceholder} value={edited.name} onChange={(event) => setEdited({ ...edited, name: event.currentTarget.value })} />
            <TextField
              label={
                <>
                  {TEXT.description}
                  <span className="team-channel-dialog__note">{TEXT.descriptionNote}</span>
                </>
              }
              placeholder={TEXT.descriptionPlaceholder}
              value={edited.description}
              onChange={(event) => setEdited({ ...edited, description: event.currentTarget.value })}
            />
            <fieldset className="team-channel-dialog__agents">
              <legend>
                {TEXT.agents}
                {chosen > 0 ? TEXT.chosen(chosen) : null}
                <span className="team-channel-dialog__note">{TEXT.agentsNote}</span>
              </legend>
              {props.agents.length === 0 ? <p>{TEXT.noAgents}</p> : null}
              {props.agents.map((agent) => {
                const on = edited.members.includes(agent.id);
                return (
                  <Switch
                    key={agent.id}
                    label={agent.name ?? agent.id}
                    hint={on ? TEXT.remove : TEXT.add}
                    checked={on}
                    data-agent={agent.id}
                    onCheckedChange={() => toggle(agent.id)}
                  />
                );
              })}
              {props.agents.length > 0 && chosen === 0 ? <p>{TEXT.noneChosen}</p> : null}
            </fieldset>
          </>
        ) : null}
        {error ? <p role="alert">{error}</p> : null}
      </div>
    </Dialog>
  );
}
