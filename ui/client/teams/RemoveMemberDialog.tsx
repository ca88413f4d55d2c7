import { useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { ApiError } from "../api/errors";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Dialog, Select } from "../kit";
import { joinList } from "../kit/format";
import { isPlainObject } from "../kit/isPlainObject";
import { memberName } from "./memberNames";
import { failureText, managedAgents, teamsChanged, type TeamMember } from "./teamData";

export interface RemoveMemberDialogProps {
  teamId: string;
  member: TeamMember;
  members: readonly TeamMember[];
  me: string | null;
  onClose: () => void;
  onRemoved: () => void;
  /** The server named agents still to hand over: the members are read again. */
  onReload: () => void;
}

/** The agents a refused removal says still need a manager, when it says so. */
function stillUnmanaged(error: unknown): { agentId: string; name: string }[] | null {
  if (!(error instanceof ApiError) || !isPlainObject(error.body)) return null;
  const listed = managedAgents(error.body.needs_manager);
  return listed.length > 0 ? listed : null;
}

/** Takes a member off the team, handing each agent they manage to another member first. */
export function RemoveMemberDialog({ teamId, member, members, me, onClose, onRemoved, onReload }: RemoveMemberDialogProps) {
  const t = useTranslate();
  const { language } = useLocale();
  const [agents, setAgents] = useState(member.manages);
  const [choices, setChoices] = useState<Record<string, string>>({});
  const [removing, setRemoving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const open = useRef(true);
  const name = memberName(member) || t("teams.members.unnamed");
  const others = members.filter((candidate) => candidate.userId !== member.userId);
  const ready = agents.every((agent) => others.some((candidate) => candidate.userId === choices[agent.agentId]));

  const remove = async () => {
    if (!ready || removing) return;
    setRemoving(true);
    setError(null);
    const newManagers = Object.fromEntries(agents.map((agent) => [agent.agentId, choices[agent.agentId]!]));
    try {
      await apiClient.teams.remove(teamId, member.userId, newManagers);
      if (!open.current) return;
      teamsChanged();
      onRemoved();
    } catch (failure) {
      if (!open.current) return;
      setError(failureText(failure, t("teams.remove.failed")));
      const listed = stillUnmanaged(failure);
      if (listed) {
        setAgents(listed);
        onReload();
      }
    } finally {
      if (open.current) setRemoving(false);
    }
  };
  const close = () => {
    open.current = false;
    onClose();
  };

  return (
    <Dialog
      title={t("teams.remove.title", { name })}
      closeLabel={t("teams.common.close")}
      onClose={close}
      size="small"
      className="remove-member-dialog"
      footer={
        <Actions>
          <Button variant="quiet" onClick={close}>
            {t("teams.common.cancel")}
          </Button>
          <Button variant="danger" disabled={!ready || removing} busy={removing} onClick={() => void remove()}>
            {removing ? t("teams.remove.removing") : t("teams.remove.confirm", { name })}
          </Button>
        </Actions>
      }
    >
      {agents.length > 0 ? (
        <div className="remove-member-dialog__handover">
          <p>{t("teams.remove.managesLead", { name, agents: joinList(agents.map((agent) => agent.name), language) })}</p>
          <p>{t("teams.remove.managesRest", { count: agents.length })}</p>
          {agents.map((agent) => (
            <Select
              key={agent.agentId}
              label={agent.name}
              data-new-manager={agent.agentId}
              value={choices[agent.agentId] ?? ""}
              onChange={(event) => setChoices((current) => ({ ...current, [agent.agentId]: event.target.value }))}
            >
              <option value="">{t("teams.remove.choose")}</option>
              {others.map((candidate) => {
                const shown = memberName(candidate) || t("teams.members.unnamed");
                return (
                  <option key={candidate.userId} value={candidate.userId}>
                    {candidate.userId === me ? t("teams.remove.you", { name: shown }) : shown}
                  </option>
                );
              })}
            </Select>
          ))}
        </div>
      ) : null}
      <ul className="remove-member-dialog__facts">
        <li>{t("teams.remove.fact.access", { name })}</li>
        <li>{t("teams.remove.fact.writing", { name })}</li>
        <li>{t("teams.remove.fact.calendar", { name })}</li>
      </ul>
      {error !== null ? (
        <p role="alert" className="team-dialog__error">
          {error}
        </p>
      ) : null}
    </Dialog>
  );
}
