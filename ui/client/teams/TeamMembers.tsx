import { useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Select } from "../kit";
import { joinList } from "../kit/format";
import { isPlainObject } from "../kit/isPlainObject";
import { dayAndMonth } from "../kit/relativeTimes";
import { useRequestGuard } from "../kit/useRequestGuard";
import { initials, memberName } from "./memberNames";
import { RemoveMemberDialog } from "./RemoveMemberDialog";
import { failureText, teamsChanged, type TeamMember } from "./teamData";

export interface TeamMembersProps {
  teamId: string;
  members: readonly TeamMember[];
  me: string | null;
  owner: boolean;
  isAdmin: boolean;
  onInvite: () => void;
  /** Reads the members again where nothing else does: an add or a removal tells every team list through `teamsChanged`. */
  onChanged: () => void;
}

interface Person {
  id: string;
  name: string;
}

/** The people who can sign in, less the disabled ones. */
function people(answer: unknown): Person[] {
  const users = isPlainObject(answer) && Array.isArray(answer.users) ? answer.users.filter(isPlainObject) : [];
  return users
    .filter((user) => typeof user.id === "string" && user.disabled !== true)
    .map((user) => ({ id: user.id as string, name: memberName({ name: user.display_name, email: user.email }) || (user.id as string) }));
}

/** The team's members, with removal for the owner and an administrator, and the administrator's direct add. */
export function TeamMembers({ teamId, members, me, owner, isAdmin, onInvite, onChanged }: TeamMembersProps) {
  const t = useTranslate();
  const { locale, language } = useLocale();
  const [removing, setRemoving] = useState<TeamMember | null>(null);
  const named = (member: TeamMember) => memberName(member) || t("teams.members.unnamed");
  return (
    <div className="team-members">
      <header className="team-members__header">
        <span className="team-members__count">{t("teams.members.count", { count: members.length })}</span>
        {owner ? <Button onClick={onInvite}>{t("teams.members.invite")}</Button> : null}
      </header>
      <ul className="team-members__list">
        {members.map((member) => {
          const name = named(member);
          const second = [
            member.email && member.email !== name ? member.email : "",
            member.manages.length > 0 ? t("teams.members.manages", { agents: joinList(member.manages.map((agent) => agent.name), language) }) : "",
            member.userId === me ? t("teams.members.you") : member.joinedAt ? t("teams.members.joined", { date: dayAndMonth(new Date(member.joinedAt), locale) }) : "",
          ].filter((part) => part !== "");
          return (
            <li key={member.userId} className="team-member" data-member={member.userId}>
              <span className="team-member__initials" aria-hidden="true">
                {initials(name)}
              </span>
              <span className="team-member__text">
                <span className="team-member__name">
                  {name}
                  {member.role === "owner" ? <span className="team-member__badge">{t("teams.members.owner")}</span> : null}
                </span>
                <span className="team-member__line">{second.join(" · ")}</span>
              </span>
              {(owner || isAdmin) && member.role !== "owner" ? (
                <Button variant="quiet" size="small" aria-label={t("teams.members.removeAria", { name })} onClick={() => setRemoving(member)}>
                  {t("teams.members.remove")}
                </Button>
              ) : null}
            </li>
          );
        })}
      </ul>
      {isAdmin ? <DirectAdd teamId={teamId} members={members} /> : null}
      {removing ? (
        <RemoveMemberDialog
          teamId={teamId}
          member={removing}
          members={members}
          me={me}
          onClose={() => setRemoving(null)}
          onRemoved={() => setRemoving(null)}
          onReload={onChanged}
        />
      ) : null}
    </div>
  );
}

function DirectAdd({ teamId, members }: { teamId: string; members: readonly TeamMember[] }) {
  const t = useTranslate();
  // Read once: who is already a member is taken from the members as they are now.
  const [everyone, setEveryone] = useState<Person[] | null>(null);
  const [chosen, setChosen] = useState("");
  const [adding, setAdding] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const begin = useRequestGuard(teamId);
  useEffect(() => {
    const current = begin();
    apiClient.listPeople().then(
      (answer) => current() && setEveryone(people(answer)),
      () => current() && setEveryone([]),
    );
  }, [begin]);
  const add = async () => {
    if (chosen === "" || adding) return;
    const current = begin();
    setAdding(true);
    setError(null);
    try {
      await apiClient.addTeamMember(teamId, chosen);
      if (!current()) return;
      setChosen("");
      teamsChanged();
    } catch (failure) {
      if (current()) setError(failureText(failure, t("teams.pending.failed")));
    } finally {
      if (current()) setAdding(false);
    }
  };
  if (everyone === null) return null;
  const candidates = everyone.filter((person) => !members.some((member) => member.userId === person.id));
  return (
    <section className="team-members__direct" aria-label={t("teams.settings.direct")}>
      <h4 className="team-members__direct-title">
        {t("teams.settings.direct")} <span className="team-settings__badge">{t("teams.page.adminOnly")}</span>
      </h4>
      {candidates.length === 0 ? (
        <p className="settings-hint">{t("teams.settings.nobody")}</p>
      ) : (
        <div className="team-members__direct-row">
          <Select aria-label={t("teams.settings.choose")} value={chosen} onChange={(event) => setChosen(event.target.value)}>
            <option value="">{t("teams.settings.choose")}</option>
            {candidates.map((person) => (
              <option key={person.id} value={person.id}>
                {person.name}
              </option>
            ))}
          </Select>
          <Button disabled={chosen === "" || adding} busy={adding} onClick={() => void add()}>
            {t("teams.settings.add")}
          </Button>
        </div>
      )}
      {error !== null ? <p role="alert" className="team-dialog__error">{error}</p> : null}
    </section>
  );
}
