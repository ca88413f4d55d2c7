import type { ReactNode } from "react";
import type { Agent, Channel } from "../api/types";
import { useTranslate } from "../i18n/useTranslate";
import { IconButton, IconPlus, IconSettings, ItemButton } from "../kit";
import { sectionKey, type ShellSection, type StudioKey } from "./shellSections";
import { teamAgentsOf } from "./shellNavigation";
import type { Team } from "./useShellLists";

export interface ShellRailProps {
  section: ShellSection;
  agents: readonly Agent[];
  channels: readonly Channel[];
  teams: readonly Team[];
  /** The agents the live picture shows at work. */
  working?: ReadonlySet<string>;
  unreadTotal: number;
  onSection: (section: ShellSection) => void;
  onSettings: () => void;
  /** Opens a team's own settings (its members, invitations and agents). */
  onTeamSettings?: (teamId: string) => void;
  onNewTeam?: () => void;
  footer?: ReactNode;
}

/** The product's name with its second half in bold, as the brand mark shows it. */
export function BrandMark({ name }: { name: string }) {
  const points = [...name];
  const half = Math.ceil(points.length / 2);
  return (
    <div className="shell-rail__brand" aria-label={name}>
      <span>{points.slice(0, half).join("")}</span>
      <strong>{points.slice(half).join("")}</strong>
    </div>
  );
}

const isWorking = (agent: Agent) => agent.working === true || agent.status === "working";
const teamAgents = teamAgentsOf;
/** A team its owner still has to set up: neither agents nor channels yet. */
export const needsSetUp = (team: Team) => team.my_role === "owner" && team.empty;

/** The navigation rail: the sections, the channels, the agents, the teams, the studio and the host's footer. */
export function ShellRail({ section, agents, channels, teams, working, unreadTotal, onSection, onSettings, onTeamSettings, onNewTeam, footer }: ShellRailProps) {
  const t = useTranslate();
  const selected = sectionKey(section);
  const entry = (target: ShellSection, label: ReactNode, options: { className?: string; data?: Record<string, string> } = {}) => {
    const key = sectionKey(target);
    return (
      <ItemButton
        key={key}
        className={options.className ?? "shell-rail__entry"}
        selected={selected === key}
        aria-current={selected === key ? "page" : undefined}
        {...options.data}
        onClick={() => onSection(target)}
      >
        {label}
      </ItemButton>
    );
  };
  return (
    <nav className="shell-rail" aria-label={t("shell.menu")}>
      <BrandMark name={t("common.brand")} />
      <div className="shell-rail__scroll">
      <ItemButton className="shell-rail__entry shell-rail__search" data-section="search" onClick={() => onSection({ kind: "inbox" })}>
        {t("shell.nav.search")}
      </ItemButton>
      {entry(
        { kind: "inbox" },
        <>
          {t("shell.nav.inbox")}
          {unreadTotal > 0 ? <span className="kit-badge shell-rail__count">{unreadTotal}</span> : null}
        </>,
        { data: { "data-section": "inbox" } },
      )}
      {entry({ kind: "direct" }, t("shell.nav.direct"), { data: { "data-section": "direct" } })}
      {entry({ kind: "work" }, t("shell.nav.work"), { data: { "data-section": "work" } })}
      {entry({ kind: "channels" }, t("shell.nav.channels"), { data: { "data-section": "channels" } })}
      {channels.map((channel) =>
        entry({ kind: "channel", channelId: channel.id }, t("shell.channelTitle", { name: channel.name }), {
          className: "shell-rail__channel",
          data: { "data-channel": channel.id },
        }),
      )}
      {entry({ kind: "agents" }, t("shell.nav.agents"), { data: { "data-section": "agents" } })}
      {agents.map((agent) =>
        entry(
          { kind: "agent", agentId: agent.id },
          <>
            <span className={`shell-rail__avatar${isWorking(agent) || working?.has(agent.id) ? " is-working" : ""}`} aria-hidden="true">
              {(typeof agent.avatar === "string" && agent.avatar) || [...agent.name][0] || "?"}
            </span>
            {agent.name}
            {agent.is_default ? <span className="shell-rail__default">{t("shell.default")}</span> : null}
          </>,
          { className: "shell-rail__agent", data: { "data-agent": agent.id } },
        ),
      )}
      {teams.map((team) => (
        <div key={team.id} className="shell-rail__team" data-team={team.id}>
          <div className="shell-rail__team-name">
            {team.name ?? t("shell.fallback.team")}
            {needsSetUp(team) ? (
              <span className="shell-rail__setup-dot" data-setup="true" aria-hidden="true" />
            ) : onTeamSettings ? null : (
              <IconSettings className="kit-icon shell-rail__gear" aria-hidden="true" />
            )}
            {onTeamSettings ? (
              <IconButton
                icon={IconSettings}
                size="small"
                className="shell-rail__gear"
                data-team-settings={team.id}
                label={needsSetUp(team) ? t("teams.rail.setup") : t("teams.rail.settings")}
                onClick={() => onTeamSettings(team.id)}
              />
            ) : null}
          </div>
          {teamAgents(team).length > 0 ? <div className="shell-rail__label">{t("shell.nav.teamAgents")}</div> : null}
          {teamAgents(team).map((agent) =>
            entry({ kind: "team_agent", teamId: team.id, agentId: agent.id }, agent.name ?? t("shell.fallback.teamAgent"), {
              className: "shell-rail__agent",
              data: { "data-team-agent": agent.id },
            }),
          )}
          {entry({ kind: "team_channels", teamId: team.id }, t("shell.nav.teamChannels"), { data: { "data-team-channels": team.id } })}
        </div>
      ))}
      {onNewTeam ? (
        <ItemButton className="shell-rail__entry shell-rail__new-team" data-new-team="true" onClick={onNewTeam}>
          <IconPlus className="kit-icon" aria-hidden="true" />
          {teams.length === 0 ? t("teams.rail.create_first") : t("teams.rail.new")}
        </ItemButton>
      ) : null}
      <div className="shell-rail__label">{t("shell.nav.studio")}</div>
      {(["workflows", "improvements"] as StudioKey[]).map((key) =>
        entry({ kind: "studio", key }, t(`shell.nav.${key}`), { data: { "data-section": key } }),
      )}
      </div>
      <div className="shell-rail__footer">
        <ItemButton className="shell-rail__entry" data-section="settings" onClick={onSettings}>
          <IconSettings className="kit-icon" aria-hidden="true" />
          {t("shell.nav.settings")}
        </ItemButton>
        {footer}
      </div>
    </nav>
  );
}
