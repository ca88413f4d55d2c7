import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Button, IconPlus, Radio } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { TEAMS_CHANGED } from "../shell/useShellLists";
import { teamCards, type TeamCard } from "./teamData";

export interface TeamSettingsProps {
  isAdmin: boolean;
  onOpenTeam: (teamId: string, view?: "members" | "invites") => void;
  onCreateTeam: (ownerless: boolean) => void;
}

function roleKey(team: TeamCard): string {
  if (team.ownerUserId === null) return "teams.page.noOwner";
  if (team.myRole === "owner") return "teams.members.owner";
  return team.myRole === "admin" ? "teams.page.admin" : "teams.page.member";
}

/** The settings dialog's Teams tab: the person's teams (or, for an administrator, all of them). */
export function TeamSettings({ isAdmin, onOpenTeam, onCreateTeam }: TeamSettingsProps) {
  const t = useTranslate();
  const [all, setAll] = useState(false);
  const [teams, setTeams] = useState<TeamCard[] | "failed" | null>(null);
  const begin = useRequestGuard(all ? "all" : "mine");

  const load = useCallback(() => {
    const current = begin();
    apiClient.listMyTeams(all).then(
      (answer) => current() && setTeams(teamCards(answer)),
      () => current() && setTeams("failed"),
    );
  }, [all, begin]);
  useEffect(() => {
    setTeams(null);
    load();
    window.addEventListener(TEAMS_CHANGED, load);
    return () => window.removeEventListener(TEAMS_CHANGED, load);
  }, [load]);

  return (
    <section className="team-settings" aria-labelledby="team-settings-heading">
      <header className="team-settings__header">
        <h3 id="team-settings-heading" className="settings-heading">
          {t("settings.tab.teams")}
        </h3>
        <Button variant="primary" icon={IconPlus} onClick={() => onCreateTeam(false)}>
          {t("teams.new.create")}
        </Button>
      </header>
      {isAdmin ? (
        <div className="team-settings__admin">
          <div role="radiogroup" aria-label={t("teams.page.adminOnly")} className="team-settings__scope">
            <Radio name="team-scope" label={t("teams.page.mine")} checked={!all} onChange={() => setAll(false)} />
            <Radio name="team-scope" label={t("teams.page.all")} checked={all} onChange={() => setAll(true)} />
          </div>
          <Button variant="quiet" onClick={() => onCreateTeam(true)}>
            {t("teams.page.ownerlessCreate")}
          </Button>
          <span className="team-settings__badge">{t("teams.page.adminOnly")}</span>
        </div>
      ) : null}
      {teams === null ? (
        <p role="status" className="settings-loading">
          …
        </p>
      ) : teams === "failed" ? (
        <p role="alert" className="team-dialog__error">
          {t("teams.page.failed")}{" "}
          <Button size="small" onClick={load}>
            {t("teams.pending.retry")}
          </Button>
        </p>
      ) : teams.length === 0 ? (
        <p className="settings-hint">{t("teams.page.empty")}</p>
      ) : (
        <ul className="team-settings__list">
          {teams.map((team) => {
            const owner = team.myRole === "owner";
            const facts = [t("teams.members.count", { count: team.people }), t("teams.page.agents", { count: team.agents })];
            if (team.pendingInvites !== null && team.pendingInvites > 0) facts.push(t("teams.page.pending", { count: team.pendingInvites }));
            return (
              <li key={team.id} className="team-card" data-team-card={team.id}>
                <div className="team-card__text">
                  <span className="team-card__name">{team.name}</span>
                  <span className="team-card__role">{t(roleKey(team))}</span>
                  <span className="team-card__facts">{facts.join(" · ")}</span>
                </div>
                <div className="team-card__actions">
                  {owner ? <Button onClick={() => onOpenTeam(team.id, "invites")}>{t("teams.members.invite")}</Button> : null}
                  <Button onClick={() => onOpenTeam(team.id, "members")}>{t("teams.page.open")}</Button>
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
