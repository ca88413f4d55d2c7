import { useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { Actions, Button, Dialog, Switch, TextArea, TextField } from "../kit";

export interface ChannelEditorProps {
  /** The channel to edit, or "new". */
  channelId: string;
  agents: readonly { id: string; name?: string }[];
  onClose: () => void;
  /** Told the channel's id after a save. */
  onSaved: (channelId: string) => void;
  /** When given, an existing channel can be archived. */
  onArchived?: (channelId: string) => void;
}

const membersOf = (answer: unknown): string[] =>
  isPlainObject(answer) && Array.isArray(answer.members) ? answer.members.filter((id): id is string => typeof id === "string") : [];

/** Name, description and members of a channel; members change one at a time, at once. */
export function ChannelEditor({ channelId, agents, onClose, onSaved, onArchived }: ChannelEditorProps) {
  const isNew = channelId === "new";
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [members, setMembers] = useState<string[]>([]);
  const [loaded, setLoaded] = useState(isNew);
  const [error, setError] = useState<string | null>(null);
  const [memberError, setMemberError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [pending, setPending] = useState<string | null>(null);
  const nameField = useRef<HTMLInputElement>(null);
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
    },
    [],
  );

  useEffect(() => {
    nameField.current?.focus();
    if (isNew) return;
    apiClient.getChannel(channelId).then(
      (channel) => {
        if (!live.current) return;
        setName(typeof channel?.name === "string" ? channel.name : "");
        setDescription(typeof channel?.description === "string" ? channel.description : "");
        setMembers(membersOf(channel));
        setLoaded(true);
      },
      () => live.current && setError("Failed to load channel"),
    );
  }, [channelId, isNew]);

  const toggle = async (agentId: string, on: boolean) => {
    setPending(agentId);
    setMemberError(null);
    try {
      const answer = on ? await apiClient.addChannelMember(channelId, agentId) : await apiClient.removeChannelMember(channelId, agentId);
      if (live.current) setMembers(membersOf(answer));
    } catch {
      if (live.current) setMemberError("Could not update members");
    } finally {
      if (live.current) setPending(null);
    }
  };

  const trimmed = name.trim();
  const save = async () => {
    if (trimmed === "") {
      setError("Name is required");
      return;
    }
    setSaving(true);
    setError(null);
    try {
      const body = { name: trimmed, description: description.trim() };
      const answer = isNew ? await apiClient.createChannel(body) : await apiClient.updateChannel(channelId, body);
      const id = isPlainObject(answer) && typeof answer.id === "string" ? answer.id : channelId;
      onSaved(id);
    } catch {
      if (live.current) setError("Save failed");
    } finally {
      if (live.current) setSaving(false);
    }
  };
  const archive = async () => {
    if (!window.confirm("Archive this channel?")) return;
    try {
      await apiClient.archiveChannel(channelId);
      onArchived?.(channelId);
    } catch {
      if (live.current) setError("Archive failed");
    }
  };

  return (
    <Dialog
      title={isNew ? "New channel" : "Edit channel"}
      closeLabel="Close"
      onClose={onClose}
      className="channel-editor"
      footer={
        <Actions align="between">
          {!isNew && onArchived ? (
            <Button variant="danger" onClick={() => void archive()}>
              Archive
            </Button>
          ) : (
            <span />
          )}
          <Actions>
            <Button variant="quiet" onClick={onClose}>
              Cancel
            </Button>
            <Button variant="primary" busy={saving} disabled={saving || trimmed === "" || !loaded} onClick={() => void save()}>
              {saving ? "Saving…" : "Save"}
            </Button>
          </Actions>
        </Actions>
      }
    >
      <TextField ref={nameField} label="Name" placeholder="e.g. IT" value={name} onChange={(event) => setName(event.target.value)} />
      {trimmed === "" && loaded ? <p className="wf__hint">Name is required</p> : null}
      <TextArea label="Description" placeholder="— what this channel is for; agents read it to route work here" rows={3} value={description} onChange={(event) => setDescription(event.target.value)} />
      <h4>Members</h4>
      {isNew ? (
        <p className="wf__hint">Save the channel first, then add members here.</p>
      ) : agents.length === 0 ? (
        <p className="wf__hint">No agents to add.</p>
      ) : (
        <div className="channel-editor__members">
          {agents.map((agent) => {
            const on = members.includes(agent.id);
            return (
              <Switch
                key={agent.id}
                label={agent.name ?? agent.id}
                aria-label={`${on ? "Remove from channel" : "Add to channel"}: ${agent.name ?? agent.id}`}
                checked={on}
                disabled={!loaded || pending !== null}
                onCheckedChange={(checked) => void toggle(agent.id, checked)}
              />
            );
          })}
        </div>
      )}
      {memberError !== null ? <p role="alert" className="wf__error">{memberError}</p> : null}
      {error !== null ? <p role="alert" className="wf__error">{error}</p> : null}
    </Dialog>
  );
}
