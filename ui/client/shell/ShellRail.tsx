import type { ReactNode } from "react";
import type { Agent } from "../api/types";
import { useTranslate } from "../i18n/useTranslate";
import { sectionKey, type ShellSection } from "./shellSections";

export interface ShellRailProps {
  section: ShellSection;
  agents: readonly Agent[];
  unreadTotal: number;
  onSection: (section: ShellSection) => void;
  onSettings: () => void;
  footer?: ReactNode;
}

/** The navigation rail: the sections, the channels, the agents, the studio and the host's footer. */
export function ShellRail({ section, agents, unreadTotal, onSection, onSettings, footer }: ShellRailProps) {
  const t = useTranslate();
  const selected = sectionKey(section);
  return (
    <nav className="shell-rail">
      <div className="shell-rail__brand">{t("common.brand")}</div>
      {(["inbox", "direct", "work", "channels", "agents"] as const).map((kind) => (
        <button key={kind} type="button" className={`shell-rail__entry${selected === kind ? " is-selected" : ""}`} data-section={kind} onClick={() => onSection({ kind })}>
          {t(`shell.nav.${kind}`)}
          {kind === "inbox" && unreadTotal > 0 ? <span className="kit-badge shell-rail__count">{unreadTotal}</span> : null}
        </button>
      ))}
      {agents.map((agent) => (
        <button key={agent.id} type="button" className="shell-rail__agent" data-agent={agent.id} onClick={() => onSection({ kind: "agent", agentId: agent.id })}>
          {agent.name}
          {agent.is_default ? <span className="shell-rail__default">{t("shell.default")}</span> : null}
        </button>
      ))}
      <button type="button" className="shell-rail__entry" data-section="settings" onClick={onSettings}>
        {t("shell.nav.settings")}
      </button>
      {footer}
    </nav>
  );
}
