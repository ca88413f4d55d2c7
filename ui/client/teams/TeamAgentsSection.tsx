import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, IconPlus, Select, TextField } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { memberName } from "./memberNames";
import { failureText, teamAgents, teamsChanged, type TeamAgentRow, type TeamMember } from "./teamData";

export interface TeamAgentsSectionProps {
  teamId: string;
  members: readonly TeamMember[];
  me: string | null;
  /** The owner or an administrator: may create agents and change who manages them. */
  manages: boolean;
  /** An administrator acting on a team that is not theirs. */
  asAdministrator: boolean;
  onOpen: (agentId: string) => void;
}

type Editing = { kind: "new" } | { kind: "manager"; agent: TeamAgentRow };

/** The team's agents, who manages each, and opening one's settings. */
export function TeamAgentsSection({ teamId, members, me, manages, asAdministrator, onOpen }: TeamAgentsSectionProps) {
  const t = useTranslate();
  const [agents, setAgents] = useState<TeamAgentRow[] | "failed" | null>(null);
  const [editing, setEditing] = useState<Editing | null>(null);
  const begin = useRequestGuard(teamId);
  const load = useCallback(() => {
    const current = begin();
    apiClient.listTeamAgents(teamId).then(
      (answer) => current() && setAgents(teamAgents(answer)),
      () => current() && setAgents("failed"),
    );
  }, [teamId, begin]);
  useEffect(load, [load]);
  const nameOf = (userId: string | null) => {
    const member = members.find((candidate) => candidate.userId === userId);
    return member ? memberName(member) || t("teams.members.unnamed") : null;
  };

  return (
    <div className="team-agents">
      {manages ? (
        <header className="team-agents__header">
          <p className="settings-hint">{t("teams.settings.billing")}</p>
          <Button icon={IconPlus} onClick={() => setEditing({ kind: "new" })}>
            {t("teams.settings.create")}
          </Button>
        </header>
      ) : null}
      {editing ? (
        <AgentForm
          teamId={teamId}
          editing={editing}
          members={members}
          asAdministrator={asAdministrator}
          onCancel={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            teamsChanged();
            load();
          }}
        />
      ) : null}
      {agents === null ? (
        <p role="status" className="settings-loading">…</p>
      ) : agents === "failed" ? (
        <p role="alert" className="team-dialog__error">
          {t("teams.page.failed")}{" "}
          <Button size="small" onClick={load}>
            {t("teams.pending.retry")}
          </Button>
        </p>
      ) : agents.length === 0 ? (
        <p className="settings-hint">{t("teams.settings.empty")}</p>
      ) : (
        <ul className="team-agents__list">
          {agents.map((agent) => {
            const manager = nameOf(agent.managerUserId);
            return (
              <li key={agent.id} className="team-card" data-team-agent-card={agent.id}>
                <span className="team-card__text">
                  <span className="team-card__name">{agent.name}</span>
                  <span className="team-card__facts">{manager ? t("teams.settings.managed", { name: manager }) : t("teams.settings.unassigned")}</span>
                </span>
                <span className="team-card__actions">
                  {manages ? (
                    <Button variant="quiet" size="small" onClick={() => setEditing({ kind: "manager", agent })}>
                      {t("teams.settings.change")}
                    </Button>
                  ) : null}
                  {manages || (me !== null && agent.managerUserId === me) ? <Button onClick={() => onOpen(agent.id)}>{t("teams.page.open")}</Button> : null}
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

function AgentForm({ teamId, editing, members, asAdministrator, onCancel, onSaved }: { teamId: string; editing: Editing; members: readonly TeamMember[]; asAdministrator: boolean; onCancel: () => void; onSaved: () => void }) {
  const t = useTranslate();
  const [name, setName] = useState("");
  const [manager, setManager] = useState(editing.kind === "manager" ? (editing.agent.managerUserId ?? "") : "");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const begin = useRequestGuard(teamId);
  const chosen = members.some((member) => member.userId === manager);
  const ready = chosen && (editing.kind === "new" ? name.trim() !== "" : manager !== editing.agent.managerUserId);
  const save = async () => {
    if (!ready || saving) return;
    const current = begin();
    setSaving(true);
    setError(null);
    try {
      if (editing.kind === "new") await apiClient.createTeamAgent(teamId, { name: name.trim(), manager_user_id: manager }, asAdministrator);
      else await apiClient.setTeamAgentManager(teamId, editing.agent.id, manager, asAdministrator);
      if (current()) onSaved();
    } catch (failure) {
      if (current()) setError(failureText(failure, t("teams.pending.failed")));
    } finally {
      if (current()) setSaving(false);
    }
  };
  return (
    <div className="team-agents__form" data-agent-form={editing.kind}>
      {editing.kind === "new" ? <TextField label={t("teams.settings.name")} value={name} autoFocus onChange={(event) => setName(event.target.value)} /> : null}
      {members.length === 0 ? (
        <p className="settings-hint">{t("teams.settings.addFirst")}</p>
      ) : (
        <Select label={t("teams.settings.manager")} value={manager} onChange={(event) => setManager(event.target.value)}>
          <option value="">{t("teams.settings.choose")}</option>
          {members.map((member) => (
            <option key={member.userId} value={member.userId}>
              {memberName(member) || t("teams.members.unnamed")}
            </option>
          ))}
        </Select>
      )}
      {error !== null ? <p role="alert" className="team-dialog__error">{error}</p> : null}
      <Actions>
        <Button variant="quiet" onClick={onCancel}>
          {t("teams.common.cancel")}
        </Button>
        <Button variant="primary" disabled={!ready || saving} busy={saving} onClick={() => void save()}>
          {t("teams.settings.save")}
        </Button>
      </Actions>
    </div>
  );
}
