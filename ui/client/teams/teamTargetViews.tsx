// The main-pane views of the team kinds, given to the shell's target registry.
import { defineTargetKind } from "../shell/shellTargets";
import { AgentWideView } from "./AgentWideView";
import { TeamSessionView } from "./TeamSessionView";
import { TeamThreadView } from "./TeamThreadView";
import { useTeamPeople } from "./useTeamPeople";
import type { TargetContext, TargetOf } from "../shell/shellTargets";
import { useTranslate } from "../i18n/useTranslate";

function TeamSessionTarget({ target, context }: { target: TargetOf<"team_session">; context: TargetContext }) {
  const t = useTranslate();
  const people = useTeamPeople(context.api, target.teamId);
  const agentName = people.agents.find((agent) => agent.id === target.agentId)?.name ?? t("shell.fallback.teamAgent");
  return (
    <TeamSessionView
      api={context.api}
      teamId={target.teamId}
      sessionId={target.sessionId}
      agentName={agentName}
      counterpartName={target.counterpartName}
      title={target.title}
      subtitle={target.subtitle}
      onBack={context.back}
    />
  );
}

defineTargetKind("team_session", { render: (target, context) => <TeamSessionTarget key={`${target.teamId}/${target.sessionId}`} target={target} context={context} /> });
defineTargetKind("team_thread", {
  render: (target, context) => <TeamThreadView key={`${target.teamId}/${target.channelId}/${target.threadId}`} target={target} context={context} />,
});
defineTargetKind("agent_wide", {
  render: (target, context) => <AgentWideView key={`${target.teamId}/${target.agentId}`} api={context.api} teamId={target.teamId} agentId={target.agentId} onBack={context.back} />,
});
