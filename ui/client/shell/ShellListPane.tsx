import type { ReactNode } from "react";
import type { Agent, Session } from "../api/types";
import { useTranslate } from "../i18n/useTranslate";
import type { ShellSection } from "./shellSections";
import type { InboxRow, ShellLists } from "./useShellLists";

const agentName = (agents: readonly Agent[], id: string | null | undefined, fallback: string) =>
  agents.find((agent) => agent.id === id)?.name ?? fallback;

export function ShellListPane({ section, lists, selected, onInboxRow, onSession, brand }: {
  section: ShellSection;
  lists: ShellLists;
  selected: string | null;
  onInboxRow: (row: InboxRow) => void;
  onSession: (session: Session) => void;
  brand: string;
}) {
  const t = useTranslate();
  let rows: ReactNode;
  if (section.kind === "inbox") {
    rows = lists.inbox.length === 0 ? (
      <p className="shell-list__empty">{t("shell.inbox.zero")}</p>
    ) : (
      lists.inbox.map((row, index) => {
        const id = (row.action_id as string | undefined) ?? (row.session_id as string | undefined) ?? String(index);
        return (
          <button key={id} type="button" className={`shell-row${id === selected ? " is-selected" : ""}`} data-row={id} onClick={() => onInboxRow(row)}>
            <span className="shell-row__title">{(row.title as string | undefined) || (row.description as string | undefined) || t("shell.inbox.approvalNeeded")}</span>
            <span className="shell-row__snippet">{(row.snippet as string | undefined) ?? ""}</span>
            {row.unread_count ? <span className="kit-badge">{row.unread_count}</span> : null}
          </button>
        );
      })
    );
  } else {
    const sessions = section.kind === "agent" ? lists.sessions.filter((session) => session.agent_id === section.agentId) : lists.sessions;
    rows = sessions.length === 0 ? (
      <p className="shell-list__empty">{t("shell.empty.dms")}</p>
    ) : (
      sessions.map((session) => (
        <button key={session.id} type="button" className={`shell-row${session.id === selected ? " is-selected" : ""}`} data-row={session.id} onClick={() => onSession(session)}>
          <span className="shell-row__title">{session.title === "New Session" || !session.title ? t("shell.session.untitled") : session.title}</span>
          <span className="shell-row__snippet">{agentName(lists.agents, session.agent_id, brand)}</span>
        </button>
      ))
    );
  }
  return (
    <section className="shell-list" data-section={section.kind}>
      {rows}
    </section>
  );
}
