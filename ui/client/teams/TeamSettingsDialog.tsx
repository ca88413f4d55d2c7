import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Dialog, Tabs } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { TEAMS_CHANGED } from "../shell/useShellLists";
import { TeamAgentsSection } from "./TeamAgentsSection";
import { teamCards, teamMembers, type TeamCard, type TeamMember } from "./teamData";
import { TeamInvitations } from "./TeamInvitations";
import { TeamMembers } from "./TeamMembers";

export type TeamView = "members" | "invites" | "agents";

export interface TeamSettingsDialogProps {
  teamId: string;
  view?: TeamView;
  me: string | null;
  isAdmin: boolean;
  onClose: () => void;
  onOpenAgent: (team: TeamCard, agentId: string) => void;
}

/** One team's members, invitations and agents. */
export function TeamSettingsDialog({ teamId, view = "members", me, isAdmin, onClose, onOpenAgent }: TeamSettingsDialogProps) {
  const t = useTranslate();
  const [team, setTeam] = useState<TeamCard | null>(null);
  const [members, setMembers] = useState<TeamMember[] | "failed" | null>(null);
  const [tab, setTab] = useState<TeamView>(view);
  const tabRef = useRef(tab);
  tabRef.current = tab;
  const begin = useRequestGuard(teamId);
  const beginTeam = useRequestGuard(teamId);

  const loadMembers = useCallback(() => {
    const current = begin();
    apiClient.teams.members(teamId).then(
      (answer) => current() && setMembers(teamMembers(answer)),
      () => current() && setMembers((shown) => (Array.isArray(shown) ? shown : "failed")),
    );
  }, [teamId, begin]);
  const loadTeam = useCallback(() => {
    const current = beginTeam();
    apiClient.listMyTeams(isAdmin).then(
      (answer) => current() && setTeam(teamCards(answer).find((candidate) => candidate.id === teamId) ?? null),
      () => undefined,
    );
  }, [teamId, isAdmin, beginTeam]);

  useEffect(() => {
    loadTeam();
    loadMembers();
    // A change elsewhere reloads the members, but not under the invitation form being filled.
    const onChanged = () => {
      loadTeam();
      if (tabRef.current !== "invites") loadMembers();
    };
    window.addEventListener(TEAMS_CHANGED, onChanged);
    return () => window.removeEventListener(TEAMS_CHANGED, onChanged);
  }, [loadTeam, loadMembers]);

  const owner = team !== null && me !== null && team.ownerUserId === me;
  const manages = owner || isAdmin;
  const invitations = owner || (isAdmin && team !== null && team.ownerUserId === null);
  const tabs: { id: TeamView; label: string }[] = [
    { id: "members", label: t("teams.settings.tab.members") },
    ...(invitations ? [{ id: "invites" as const, label: t("teams.settings.tab.invites") }] : []),
    { id: "agents", label: t("teams.settings.tab.agents") },
  ];
  const shown = tabs.some((entry) => entry.id === tab) ? tab : "members";

  let body;
  if (members === null) body = <p role="status" className="settings-loading">{t("teams.members.loading")}</p>;
  else if (members === "failed")
    body = (
      <p role="alert" className="team-dialog__error">
        {t("teams.members.loadFailed")}{" "}
        <Button size="small" onClick={() => {
          setMembers(null);
          loadMembers();
        }}>
          {t("teams.pending.retry")}
        </Button>
      </p>
    );
  else if (shown === "members")
    body = <TeamMembers teamId={teamId} members={members} me={me} owner={owner} isAdmin={isAdmin} onInvite={() => setTab("invites")} onChanged={loadMembers} />;
  else if (shown === "invites")
    body = team && team.ownerUserId === null ? <p className="settings-hint">{t("teams.settings.needsOwner")}</p> : <TeamInvitations teamId={teamId} teamName={team?.name ?? ""} />;
  else body = <TeamAgentsSection teamId={teamId} members={members} me={me} manages={manages} asAdministrator={isAdmin && !owner} onOpen={(agentId) => team && onOpenAgent(team, agentId)} />;

  return (
    <Dialog title={team?.name || t("teams.rail.settings")} closeLabel={t("teams.common.close")} onClose={onClose} size="large" className="team-settings-dialog">
      <Tabs label={t("teams.settings.tabs")} tabs={tabs} active={shown} onChange={(id) => setTab(id as TeamView)} panelId="team-settings-panel" className="team-settings-dialog__tabs" />
      <div id="team-settings-panel" role="tabpanel" className="team-settings-dialog__panel">
        {body}
      </div>
    </Dialog>
  );
}
