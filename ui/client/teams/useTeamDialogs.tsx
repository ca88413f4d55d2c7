import { lazy, Suspense, useCallback, useEffect, useState, type ReactNode } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { isPlainObject } from "../kit/isPlainObject";
import { markWelcomeSeen, takePendingWelcome } from "./firstRunKeys";
import type { TeamAgentTabId } from "./TeamAgentSettings";
import { teamAgents, teamCards } from "./teamData";
import type { TeamView } from "./TeamSettingsDialog";
import type { WelcomeFacts } from "./TeamWelcome";

// The team screens load when first opened, outside the shell's first paint.
const NewTeamDialog = lazy(() => import("./NewTeamDialog").then((module) => ({ default: module.NewTeamDialog })));
const TeamAgentSettings = lazy(() => import("./TeamAgentSettings").then((module) => ({ default: module.TeamAgentSettings })));
const TeammateWhatsAppDialog = lazy(() => import("./TeammateWhatsAppDialog").then((module) => ({ default: module.TeammateWhatsAppDialog })));
const TeamSettings = lazy(() => import("./TeamSettings").then((module) => ({ default: module.TeamSettings })));
const TeamSettingsDialog = lazy(() => import("./TeamSettingsDialog").then((module) => ({ default: module.TeamSettingsDialog })));
const TeamWelcome = lazy(() => import("./TeamWelcome").then((module) => ({ default: module.TeamWelcome })));

export interface TeamDialogsInput {
  me: string | null;
  email: string;
  isAdmin: boolean;
  /** Opens the team agent's conversation, from the welcome's "Write to …". */
  onWriteToAgent: (teamId: string, agentId: string) => void;
}

type Open =
  | { kind: "new"; ownerless: boolean }
  | { kind: "team"; teamId: string; view: TeamView }
  | { kind: "agent"; team: { id: string; name: string }; agentId: string; tab: TeamAgentTabId }
  | { kind: "teammate"; teamId: string; agentId: string; agentName: string }
  | { kind: "welcome"; facts: WelcomeFacts };

/** What the welcome says about a team the person just joined. */
async function welcomeFacts(teamId: string, inviter: string, fallbackName: string): Promise<WelcomeFacts> {
  const [teams, agents, usage] = await Promise.all([
    apiClient.listMyTeams().catch(() => null),
    apiClient.listTeamAgents(teamId).catch(() => null),
    apiClient.getMyUsage().catch(() => null),
  ]);
  const team = teamCards(teams).find((candidate) => candidate.id === teamId);
  const agent = teamAgents(agents)[0] ?? null;
  const noPlan = isPlainObject(usage) && usage.enabled === true && usage.package === null;
  // The no-plan sentence names who runs this server; without that name it is left out.
  const operator = isPlainObject(usage) && typeof usage.operator === "string" ? usage.operator.trim() : "";
  return { teamId, teamName: team?.name || fallbackName, agent: agent && { id: agent.id, name: agent.name }, noPlan: noPlan && operator !== "", operator, inviter };
}

/**
 * The team dialogs the shell opens: a new team, a team's settings, a team agent's settings,
 * a teammate's WhatsApp link and the welcome after joining. One shows at a time, except the
 * settings dialog's own Teams tab, which stays under what it opened.
 */
export function useTeamDialogs({ me, email, isAdmin, onWriteToAgent }: TeamDialogsInput) {
  const t = useTranslate();
  const [open, setOpen] = useState<Open | null>(null);
  const close = useCallback(() => setOpen(null), []);
  const openTeam = useCallback((teamId: string, view: TeamView = "members") => setOpen({ kind: "team", teamId, view }), []);
  const createTeam = useCallback((ownerless = false) => setOpen({ kind: "new", ownerless }), []);
  const openAgent = useCallback((team: { id: string; name: string }, agentId: string, tab: TeamAgentTabId = "agent") => setOpen({ kind: "agent", team, agentId, tab }), []);
  const openTeammateWhatsApp = useCallback((teamId: string, agentId: string, agentName: string) => setOpen({ kind: "teammate", teamId, agentId, agentName }), []);

  const welcome = useCallback(
    (teamId: string, teamName: string, inviter: string) => {
      if (me === null || !markWelcomeSeen(me, teamId)) return;
      void welcomeFacts(teamId, inviter, teamName || t("shell.fallback.team")).then((facts) => setOpen({ kind: "welcome", facts }));
    },
    [me, t],
  );
  // A sign-up through an invitation leaves its welcome for the first sign-in.
  useEffect(() => {
    const teamId = takePendingWelcome(email);
    if (teamId) welcome(teamId, "", "");
  }, [email, welcome]);

  const teamsTab = useCallback(
    () => (
      <Suspense fallback={null}>
        <TeamSettings isAdmin={isAdmin} onOpenTeam={openTeam} onCreateTeam={createTeam} />
      </Suspense>
    ),
    [isAdmin, openTeam, createTeam],
  );

  let element: ReactNode = null;
  if (open?.kind === "new") element = <NewTeamDialog ownerless={open.ownerless} onClose={close} onCreated={(teamId) => openTeam(teamId)} />;
  else if (open?.kind === "team")
    element = <TeamSettingsDialog key={open.teamId} teamId={open.teamId} view={open.view} me={me} isAdmin={isAdmin} onClose={close} onOpenAgent={(team, agentId) => openAgent(team, agentId)} />;
  else if (open?.kind === "agent") element = <TeamAgentSettings key={open.agentId} team={open.team} agentId={open.agentId} me={me} tab={open.tab} onClose={close} />;
  else if (open?.kind === "teammate") element = <TeammateWhatsAppDialog teamId={open.teamId} agentId={open.agentId} agentName={open.agentName} onClose={close} />;
  else if (open?.kind === "welcome")
    element = (
      <TeamWelcome
        facts={open.facts}
        onClose={close}
        onWrite={(agentId) => {
          close();
          onWriteToAgent(open.facts.teamId, agentId);
        }}
      />
    );

  return { element: element === null ? null : <Suspense fallback={null}>{element}</Suspense>, teamsTab, openTeam, createTeam, openAgent, openTeammateWhatsApp, welcome };
}
