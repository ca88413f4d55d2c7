import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Dialog, Tabs } from "../kit";
import { FailureBoundary } from "../kit/FailureBoundary";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { TeamCalendarView } from "../teamCalendar";
import { TeamAgentTab } from "./TeamAgentTab";
import { failureText } from "./teamData";
import { TeamWhatsAppTab } from "./TeamWhatsAppTab";

export type TeamAgentTabId = "agent" | "calendar" | "whatsapp";

export interface TeamAgentSettingsProps {
  team: { id: string; name: string };
  agentId: string;
  me: string | null;
  tab?: TeamAgentTabId;
  onClose: () => void;
}

/** A team agent's settings: what it is, its calendar, and (for its manager) its WhatsApp number. */
export function TeamAgentSettings({ team, agentId, me, tab: opening = "agent", onClose }: TeamAgentSettingsProps) {
  const t = useTranslate();
  const [settings, setSettings] = useState<Record<string, unknown> | "failed" | null>(null);
  const [loadError, setLoadError] = useState("");
  const [managerId, setManagerId] = useState<string | null>(null);
  const [tab, setTab] = useState<TeamAgentTabId>(opening);
  const [attention, setAttention] = useState(false);
  const begin = useRequestGuard(`${team.id}/${agentId}`);

  const load = useCallback(() => {
    const current = begin();
    setSettings(null);
    Promise.all([apiClient.getTeamAgentSettings(team.id, agentId), apiClient.listTeamAgents(team.id).catch(() => null)]).then(
      ([answer, agents]) => {
        if (!current()) return;
        setSettings(isPlainObject(answer) ? answer : {});
        const list = isPlainObject(agents) && Array.isArray(agents.agents) ? agents.agents.filter(isPlainObject) : [];
        const manager = list.find((agent) => agent.id === agentId)?.manager_user_id;
        setManagerId(typeof manager === "string" ? manager : null);
      },
      (failure) => {
        if (!current()) return;
        setLoadError(failureText(failure, t("teams.settings.failed")));
        setSettings("failed");
      },
    );
  }, [team.id, agentId, begin, t]);
  useEffect(load, [load]);

  const name = isPlainObject(settings) && typeof settings.name === "string" && settings.name !== "" ? settings.name : t("shell.fallback.teamAgent");
  const isManager = me !== null && managerId === me;
  const tabs: { id: TeamAgentTabId; label: React.ReactNode }[] = [
    { id: "agent", label: t("teamCalendar.tabs.agent") },
    {
      id: "calendar",
      label: (
        <>
          {t("teamCalendar.tabs.calendar")}
          {attention ? <span className="team-agent-settings__dot" role="img" aria-label={t("teamCalendar.tabs.attention")} /> : null}
        </>
      ),
    },
    ...(isManager ? [{ id: "whatsapp" as const, label: t("teamCalendar.tabs.whatsapp") }] : []),
  ];
  const shown = tabs.some((entry) => entry.id === tab) ? tab : "agent";
  const agent = { id: agentId, name };

  let body;
  if (settings === null) body = <p role="status" className="settings-loading">…</p>;
  else if (settings === "failed")
    body = (
      <p role="alert" className="team-dialog__error">
        {loadError}{" "}
        <Button size="small" onClick={load}>
          {t("teams.pending.retry")}
        </Button>
      </p>
    );
  else if (shown === "agent") body = <TeamAgentTab teamId={team.id} agentId={agentId} settings={settings} isManager={isManager} onSaved={setSettings} />;
  else if (shown === "calendar") body = <TeamCalendarView team={team} agent={agent} onAttention={setAttention} />;
  else body = <TeamWhatsAppTab teamId={team.id} agentId={agentId} />;

  return (
    <Dialog title={t("agentEditor.title.edit", { name })} closeLabel={t("teams.common.close")} onClose={onClose} size="large" className="team-agent-settings">
      <Tabs label={t("teamCalendar.tabs.label")} tabs={tabs} active={shown} onChange={(id) => setTab(id as TeamAgentTabId)} panelId="team-agent-panel" />
      <div id="team-agent-panel" role="tabpanel" className="team-agent-settings__panel">
        <FailureBoundary key={shown} resetKey={shown}>
          {body}
        </FailureBoundary>
      </div>
    </Dialog>
  );
}
