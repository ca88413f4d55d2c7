// Where a click in the rail or a session id leads, decided apart from React: the shell
// carries out the answer (setting the section, opening or closing the target).
import type { Agent, Session } from "../api/types";
import type { ShellSection } from "./shellSections";
import { memoryMark } from "./shellRows";
import type { MessageFocus, ShellTarget } from "./shellTargets";

type Translate = (key: string, values?: Record<string, string | number>) => string;

/** An agent's name among those known; one nobody knows is the product. */
export const agentName = (agents: readonly Agent[], id: string | null | undefined, brand: string): string =>
  agents.find((agent) => agent.id === id)?.name ?? brand;

/** The agents a team lists with it, those with an id. */
export const teamAgentsOf = (team: Readonly<Record<string, unknown>> | undefined): Agent[] =>
  team && Array.isArray(team.agents) ? (team.agents as Agent[]).filter((agent) => typeof agent?.id === "string") : [];

export interface RailOutcome {
  section: ShellSection;
  /** The target to open; null closes the open one; undefined leaves it. */
  target: ShellTarget | null;
}

/**
 * A rail entry: a team agent opens its conversation and becomes the section; with unified
 * conversations an agent opens its unified conversation and the section stays; anything
 * else becomes the section and closes what is open.
 */
export function railOutcome(
  current: ShellSection,
  chosen: ShellSection,
  {
    unified,
    agents,
    teamName,
    teamAgents = [],
    brand,
    t,
  }: { unified: boolean; agents: readonly Agent[]; teamName?: string | null; teamAgents?: readonly Agent[]; brand: string; t: Translate },
): RailOutcome {
  if (chosen.kind === "team_agent") {
    return {
      section: chosen,
      target: {
        kind: "unified",
        agentId: chosen.agentId,
        teamId: chosen.teamId,
        // A team's agent is rarely among the person's own: its team names it.
        title: agentName([...teamAgents, ...agents], chosen.agentId, brand),
        subtitle: teamName ? t("shell.teamYourMessages", { team: teamName }) : t("shell.yourMessages"),
      },
    };
  }
  if (chosen.kind === "agent" && unified) {
    return { section: current, target: unifiedTarget(chosen.agentId, agents, brand, t) };
  }
  return { section: chosen, target: null };
}

export function unifiedTarget(agentId: string, agents: readonly Agent[], brand: string, t: Translate, focus?: MessageFocus): ShellTarget {
  return {
    kind: "unified",
    agentId,
    title: agentName(agents, agentId, brand),
    subtitle: t("shell.allMessages"),
    ...(focus ? { focus } : {}),
  };
}

/** A session's memory mark as the person reads it, or null for a session without one. */
export function memoryMarkText(session: Readonly<Record<string, unknown>>, t: Translate): string | null {
  const mark = memoryMark(session);
  return mark === null ? null : t(mark === "fresh" ? "shell.memory.fresh" : "shell.memory.offRecord");
}

/** A direct session's subtitle: "Direct message", with its memory mark when it has one. */
export function dmSubtitle(session: Readonly<Record<string, unknown>>, t: Translate): string {
  const mark = memoryMarkText(session, t);
  return mark === null ? t("shell.dm.subtitle") : t("shell.dm.subtitleMarked", { mark });
}

export const sessionTitle = (session: Readonly<Record<string, unknown>>, t: Translate) =>
  typeof session.title === "string" && session.title !== "" && session.title !== "New Session" ? session.title : t("shell.session.untitled");

export type SessionOpening =
  | { kind: "open"; target: ShellTarget }
  /** Not among the lists: ask the server what it is first. */
  | { kind: "lookup" };

/**
 * Opening a session by id: a known plain direct session opens as its agent's unified
 * conversation when those are offered (focused on the message given), another known one
 * as itself, and an unknown one needs a look-up.
 */
export function sessionOpening(
  sessionId: string,
  known: readonly Session[],
  {
    unified,
    agents,
    brand,
    t,
    focusMessageId,
    startedApart,
  }: { unified: boolean; agents: readonly Agent[]; brand: string; t: Translate; focusMessageId?: number | null; startedApart?: ReadonlySet<string> },
): SessionOpening {
  const session = known.find((candidate) => candidate.id === sessionId);
  if (!session) return { kind: "lookup" };
  const focus = focusMessageId ? { messageId: focusMessageId, sessionId, seq: 1 } : undefined;
  if (unified && session.agent_id && memoryMark(session) === null && !startedApart?.has(sessionId)) {
    return { kind: "open", target: unifiedTarget(session.agent_id, agents, brand, t, focus) };
  }
  return { kind: "open", target: dmTarget(session, t, focus) };
}

export function dmTarget(session: Session, t: Translate, focus?: MessageFocus): ShellTarget {
  const agentId = session.agent_id ?? null;
  return {
    kind: "dm",
    sessionId: session.id,
    agentId,
    metadata: session as Record<string, unknown>,
    title: sessionTitle(session, t),
    subtitle: dmSubtitle(session, t),
    ...(focus ? { focus } : {}),
  };
}

/** A session the server described: threads open in their channel, work as work, the rest as direct sessions. */
export function lookedUpTarget(session: Session, t: Translate): ShellTarget {
  const channelId = typeof session.channel_id === "string" ? session.channel_id : null;
  if (channelId) return { kind: "channel", channelId, threadId: session.id, title: sessionTitle(session, t) };
  if (session.kind === "work") return { kind: "work", sessionId: session.id, title: sessionTitle(session, t) };
  return dmTarget(session, t);
}

export interface Connection {
  id: string;
  provider?: string;
  toolkit?: string;
  address?: string;
  status?: string;
}

const TOOLKIT_ORDER = ["gmail", "outlook", "googlecalendar", "googledrive", "one_drive"];

/** The connection a reconnect notice names, among those that need reconnecting, best toolkit first. */
export function reconnectCandidate(
  connections: readonly Connection[],
  match: { provider: string; address: string } | { connectionId: string },
): Connection | null {
  const rank = (toolkit: string | undefined) => {
    const index = TOOLKIT_ORDER.indexOf(toolkit ?? "");
    return index === -1 ? TOOLKIT_ORDER.length : index;
  };
  const matching = connections.filter((connection) => {
    if (connection.status !== "needs_reconnect") return false;
    if ("connectionId" in match) return connection.id === match.connectionId;
    // Further ":" parts after the address carry nothing for the match.
    const address = match.address.split(":")[0]!.toLowerCase();
    return connection.provider === match.provider && (connection.address ?? "").toLowerCase() === address;
  });
  return [...matching].sort((a, b) => rank(a.toolkit) - rank(b.toolkit))[0] ?? null;
}

/** The settings tab that reconnects a connection's toolkit. */
export function reconnectTab(connection: Connection, outlookMailAccount: boolean): "email" | "calendar" | "connected" {
  if (connection.toolkit === "gmail") return "email";
  if (connection.toolkit === "googlecalendar") return "calendar";
  if (connection.toolkit === "outlook") return outlookMailAccount ? "email" : "calendar";
  return "connected";
}
