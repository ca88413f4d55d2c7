import { useRef } from "react";
import { ConnectionFlow } from "../connect/ConnectionFlow";
import type { FlowFailure } from "../connect/connectionFlowMachine";
import type { Connection } from "../connect/pendingConnect";
import { providerName } from "../connect/stepTexts";
import { useTranslate } from "../i18n/useTranslate";
import { isPlainObject } from "../kit/isPlainObject";
import { providerTitle, readCalendars, type CalendarProvider, type SharedCalendar } from "./model";
import type { TeamCalendarApi } from "./teamCalendarApi";

/** A team calendar connection just made by a sign-in, with the calendars it can share. */
export interface NewTeamConnection {
  tc_connection_id: string;
  address: string;
  provider: CalendarProvider;
  calendars: SharedCalendar[];
}

export interface TeamCalendarSignInProps {
  api: TeamCalendarApi;
  provider: CalendarProvider;
  teamId: string;
  agentId: string;
  agentName: string;
  managerName: string;
  /** When answering a teammate's request. */
  requestId?: string;
  back: { label: string; onClick: () => void };
  onDone: (connection: NewTeamConnection) => void;
}

const FAILURES: Record<string, string> = {
  missing_scopes: "teamCalendar.signIn.missing",
  denied: "teamCalendar.signIn.denied",
  expired: "teamCalendar.signIn.expired",
  closed: "teamCalendar.signIn.closed",
};

function readConnection(value: unknown, fallback: CalendarProvider): NewTeamConnection | null {
  if (!isPlainObject(value) || typeof value.tc_connection_id !== "string") return null;
  return {
    tc_connection_id: value.tc_connection_id,
    address: typeof value.address === "string" ? value.address : "",
    provider: value.provider === "microsoft" ? "microsoft" : value.provider === "google" ? "google" : fallback,
    calendars: readCalendars(value.calendars),
  };
}

/**
 * The sign-in to Google or Microsoft for one team agent: the connected-apps flow with
 * the team calendar's own start and check. Its sign-in address is opened only through
 * the flow's link, and only when it is an https address.
 */
export function TeamCalendarSignIn(props: TeamCalendarSignInProps) {
  const t = useTranslate();
  const made = useRef(new Map<string, NewTeamConnection>());
  const calendarName = providerTitle(props.provider, t);
  // The account one signs in with is Google's or Microsoft's, not the calendar's.
  const accountName = providerName(props.provider);
  const toolkit = props.provider === "google" ? "googlecalendar" : "outlook";
  const explain = (failure: FlowFailure) => {
    if (failure.reason === "different_account") {
      return t("teamCalendar.mine.wrongAccount", { agent: props.agentName, want: failure.missingScopes[0] ?? "" });
    }
    return t(FAILURES[failure.reason] ?? "teamCalendar.signIn.failed");
  };
  const panels = (
    <div className="team-calendar-sign-in__panels">
      <div className="team-calendar-sign-in__panel">
        <p>{t("teamCalendar.signIn.able", { agent: props.agentName })}</p>
        <ul>
          <li>{t("teamCalendar.signIn.able.busy")}</li>
          <li>{t("teamCalendar.signIn.able.book", { manager: props.managerName })}</li>
          <li>{t("teamCalendar.signIn.able.team")}</li>
        </ul>
        <p>{t("teamCalendar.signIn.never")}</p>
      </div>
      <div className="team-calendar-sign-in__panel">
        <p>{t("teamCalendar.signIn.inWindow", { provider: accountName })}</p>
        <ol>
          <li>{t("teamCalendar.signIn.step.account", { provider: accountName })}</li>
          {props.provider === "google" ? (
            <>
              <li>
                {t("teamCalendar.signIn.step.tick")} <q>{t("teamCalendar.signIn.step.scope")}</q>{" "}
                <span className="team-calendar-sign-in__note">{t("teamCalendar.signIn.step.scopeNote", { agent: props.agentName })}</span>
              </li>
              <li>{t("teamCalendar.signIn.step.continue")}</li>
            </>
          ) : (
            <>
              <li>{t("teamCalendar.signIn.step.accept")}</li>
              <li>{t("teamCalendar.signIn.step.admin")}</li>
            </>
          )}
        </ol>
      </div>
    </div>
  );
  return (
    <ConnectionFlow
      provider={props.provider}
      steps={[{ toolkit, label: calendarName }]}
      surface="team_calendar"
      remember={{ team_id: props.teamId, agent_id: props.agentId, request_id: props.requestId ?? null }}
      title={t("teamCalendar.signIn.title", { provider: calendarName, agent: props.agentName })}
      lead={t("teamCalendar.signIn.intro", { provider: accountName, agent: props.agentName })}
      back={props.back}
      panels={panels}
      explain={explain}
      start={async () => {
        const body: Record<string, unknown> = { team_id: props.teamId, agent_id: props.agentId, provider: props.provider };
        if (props.requestId) body.request_id = props.requestId;
        return props.api.startSignIn(body);
      }}
      check={async (attemptId) => {
        const answer = await props.api.checkSignIn(attemptId, { team_id: props.teamId, agent_id: props.agentId });
        const connection = readConnection(answer.tc_connection, props.provider);
        if (answer.state !== "active" || !connection) {
          // A different account names the address that was wanted in place of missing scopes.
          const want = isPlainObject(answer) && typeof answer.want === "string" ? [answer.want] : (answer.missing_scopes ?? []);
          return { state: answer.state, reason: answer.reason, missing_scopes: want };
        }
        made.current.set(connection.tc_connection_id, connection);
        const flowConnection: Connection = { id: connection.tc_connection_id, provider: props.provider, toolkit, address: connection.address, status: "active" };
        return { state: "active", connection: flowConnection };
      }}
      onDone={(connections) => {
        const last = connections[connections.length - 1];
        const connection = last ? made.current.get(last.id) : undefined;
        if (connection) props.onDone(connection);
      }}
    />
  );
}
