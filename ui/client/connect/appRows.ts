import type { TranslateFunction } from "../i18n/types";
import { presetOf } from "../toolServers/accessPresets";
import type { Grant, ToolServer } from "../toolServers/records";
import type { MarkKind } from "./ServiceMark";

const EVERY_AGENT = "*";

/** Which mark a system's row carries. */
export function serverMark(server: ToolServer): MarkKind {
  if (server.auth_kind !== "composio") return "system";
  if (server.url === "composio:googledrive") return "drive";
  if (server.url === "composio:one_drive") return "onedrive";
  return "other";
}

/** Whether a row's status asks the person to act: then its access is not shown. */
export function needsAttention(server: ToolServer): boolean {
  return (
    (server.auth_kind === "composio" && server.connection?.status === "needs_reconnect") ||
    (server.auth_kind === "header" && !server.credential_available) ||
    server.recheck_count > 0
  );
}

/**
 * Who may use a system, in one line: every agent at one level when only the default
 * grant says anything, else each agent that may use it with its own level (or the
 * default's), else that none can.
 */
export function accessLine(grants: readonly Grant[], agents: readonly { id: string; name: string }[], t: TranslateFunction): string {
  const every = grants.find((grant) => grant.agent_id === EVERY_AGENT);
  const own = grants.filter((grant) => grant.agent_id !== EVERY_AGENT);
  if (every && presetOf(every) !== "off" && own.length === 0) return t(`connect.everyPhrase.${presetOf(every)}`);
  const parts = agents.flatMap((agent) => {
    const grant = own.find((candidate) => candidate.agent_id === agent.id) ?? every;
    const level = grant ? presetOf(grant) : "off";
    return level === "off" ? [] : [`${agent.name}: ${t(`connect.phrase.${level}`)}`];
  });
  return parts.length > 0 ? parts.join(" · ") : t("connect.apps.nobody");
}
