import { useCallback, useEffect, useState } from "react";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { CalendarSharePicker } from "./CalendarSharePicker";
import { pendingTeamSignIn } from "./pendingSignIn";
import { ProviderTiles } from "./ProviderTiles";
import { readMine, readRequest, saveFailureText, type CalendarProvider, type MyConnection, type RequestDetails } from "./model";
import { defaultTeamCalendarApi, type TeamCalendarApi } from "./teamCalendarApi";
import { TeamCalendarSignIn, type NewTeamConnection } from "./TeamCalendarSignIn";

export interface TeamCalendarRequestPageProps {
  requestId: string;
  api?: TeamCalendarApi;
  /** Opens the settings dialog on the personal Calendar tab. */
  openCalendarSettings?: () => void;
  onBack?: () => void;
}

type Step =
  | { kind: "loading" }
  | { kind: "missing" }
  | { kind: "request" }
  | { kind: "signIn"; provider: CalendarProvider }
  | { kind: "share"; connection: NewTeamConnection; fresh: boolean }
  | { kind: "done"; count: number }
  | { kind: "declined" }
  | { kind: "signedOut" };

function dateText(iso: string, locale: string | undefined): string {
  const moment = Date.parse(iso);
  return Number.isFinite(moment) ? new Date(moment).toLocaleDateString(locale, { day: "numeric", month: "long", year: "numeric" }) : iso;
}

/** Why a request can no longer be answered, or null while it is open. */
function closedKey(request: RequestDetails, now: number): string | null {
  const expiry = Date.parse(request.expires_at);
  if (request.state === "expired" || (request.state === "open" && Number.isFinite(expiry) && expiry <= now)) return "teamCalendar.request.closed.expired";
  if (request.state === "open") return null;
  if (request.state === "cancelled") return "teamCalendar.request.closed.cancelled";
  if (request.state === "closed") return "teamCalendar.request.closed.left";
  return "teamCalendar.request.closed.answered";
}

/** A teammate's request to connect one's calendar to a team agent, opened from the inbox. */
export function TeamCalendarRequestPage({ requestId, api = defaultTeamCalendarApi, openCalendarSettings, onBack }: TeamCalendarRequestPageProps) {
  const t = useTranslate();
  const { locale } = useLocale();
  const guard = useRequestGuard(requestId);
  const [request, setRequest] = useState<RequestDetails | null>(null);
  const [step, setStep] = useState<Step>({ kind: "loading" });
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const load = useCallback(async () => {
    const current = guard();
    setStep({ kind: "loading" });
    try {
      const found = readRequest(await api.request(requestId));
      if (!current()) return;
      if (!found) {
        setStep({ kind: "missing" });
        return;
      }
      setRequest(found);
      if (found.state === "answered") {
        // Signed in but nothing chosen yet: go straight on to the choice.
        let mine: MyConnection[] = [];
        try {
          mine = readMine(await api.mine());
        } catch {
          mine = [];
        }
        if (!current()) return;
        const own = mine.find((connection) => connection.agent_id === found.agent_id && connection.team_id === found.team_id);
        if (own && own.status === "active" && own.calendars.every((calendar) => calendar.share === "off")) {
          setStep({ kind: "share", connection: own, fresh: false });
          return;
        }
      }
      const resumed = found.state === "open" ? pendingTeamSignIn(found.team_id, found.agent_id, found.id) : null;
      setStep(resumed ? { kind: "signIn", provider: resumed } : { kind: "request" });
    } catch {
      if (current()) setStep({ kind: "missing" });
    }
  }, [api, guard, requestId]);

  useEffect(() => {
    void load();
  }, [load]);

  if (step.kind === "loading") return <p role="status">{t("teamCalendar.common.loading")}</p>;
  if (step.kind === "missing" || !request) return <p className="team-calendar-request__missing">{t("teamCalendar.request.notFound")}</p>;

  const agent = request.agent_name;
  const manager = request.manager_name;
  // Only a disconnect that went through is a sign-out: a failed one leaves the calendar
  // connected, so it says so and offers to try again rather than claiming nothing was shared.
  const signOut = async (connectionId: string) => {
    setBusy(true);
    setFailure(null);
    try {
      await api.disconnect(connectionId);
      setStep({ kind: "signedOut" });
    } catch (error) {
      setFailure(saveFailureText(error, t));
    } finally {
      setBusy(false);
    }
  };

  let body;
  if (step.kind === "declined") body = <p role="status">{t("teamCalendar.request.declined", { manager })}</p>;
  else if (step.kind === "signedOut") body = <p role="status">{t("teamCalendar.request.signedOut", { manager })}</p>;
  else if (step.kind === "done") {
    body = (
      <div className="team-calendar-request__done" role="status">
        <h3>{t("teamCalendar.done.title")}</h3>
        <p>{t("teamCalendar.done.lead", { agent, count: step.count })}</p>
        <p>{t("teamCalendar.done.body", { manager })}</p>
        {openCalendarSettings ? (
          <Actions>
            <Button variant="primary" onClick={openCalendarSettings}>
              {t("teamCalendar.done.open")}
            </Button>
          </Actions>
        ) : null}
      </div>
    );
  } else if (step.kind === "signIn") {
    body = (
      <TeamCalendarSignIn
        api={api}
        provider={step.provider}
        teamId={request.team_id}
        agentId={request.agent_id}
        agentName={agent}
        managerName={manager}
        requestId={request.id}
        back={{ label: t("teamCalendar.signIn.back"), onClick: () => setStep({ kind: "request" }) }}
        onDone={(connection) => setStep({ kind: "share", connection, fresh: true })}
      />
    );
  } else if (step.kind === "share") {
    const connectionId = step.connection.tc_connection_id;
    body = failure ? (
      <div className="team-calendar__load-failed" role="alert">
        <p>{failure}</p>
        <Button variant="secondary" disabled={busy} onClick={() => void signOut(connectionId)}>
          {t("teamCalendar.common.tryAgain")}
        </Button>
      </div>
    ) : (
      <CalendarSharePicker
        api={api}
        mode="new"
        connectionId={step.connection.tc_connection_id}
        calendars={step.connection.calendars}
        address={step.connection.address}
        agentName={agent}
        managerName={manager}
        onSaved={(count) => setStep({ kind: "done", count })}
        onCancel={() => void signOut(step.connection.tc_connection_id)}
      />
    );
  } else {
    const closed = closedKey(request, Date.now());
    if (closed) {
      body = <p className="team-calendar-request__closed">{t(closed, { date: dateText(request.expires_at, locale), manager, team: request.team_name })}</p>;
    } else {
      const decline = async () => {
        setBusy(true);
        setFailure(null);
        try {
          await api.decline(request.id);
          setStep({ kind: "declined" });
        } catch {
          setFailure(t("teamCalendar.problem.saveFailed"));
        } finally {
          setBusy(false);
        }
      };
      body = (
        <>
          <h3>{t("teamCalendar.request.title", { agent })}</h3>
          <p>{t("teamCalendar.request.asks", { manager, agent, team: request.team_name })}</p>
          {request.note ? <blockquote className="team-calendar-request__note">{`“${request.note}”`}</blockquote> : null}
          <div className="team-calendar-request__facts">
            <div>
              <h4>{t("teamCalendar.request.what")}</h4>
              <ul>
                <li>{t("teamCalendar.request.what.signIn", { agent })}</li>
                <li>{t("teamCalendar.request.what.audience", { manager })}</li>
                <li>{t("teamCalendar.request.what.settings", { manager })}</li>
                <li>{t("teamCalendar.request.what.takeBack")}</li>
              </ul>
            </div>
            <div>
              <h4>{t("teamCalendar.request.never")}</h4>
              <ul>
                <li>{t("teamCalendar.request.never.customers")}</li>
                <li>{t("teamCalendar.request.never.private", { agent })}</li>
                <li>{t("teamCalendar.request.never.whole", { agent })}</li>
              </ul>
            </div>
          </div>
          <ProviderTiles onChoose={(provider) => setStep({ kind: "signIn", provider })} />
          {failure ? (
            <p className="team-calendar__failure" role="alert">
              {failure}
            </p>
          ) : null}
          <p className="team-calendar-request__decline-hint">{t("teamCalendar.request.declineHint", { manager })}</p>
          <Actions>
            <Button variant="secondary" onClick={() => void decline()} disabled={busy}>
              {t("teamCalendar.request.decline")}
            </Button>
          </Actions>
        </>
      );
    }
  }

  return (
    <section className="team-calendar-request">
      {onBack ? (
        <Actions>
          <Button variant="quiet" onClick={onBack}>
            {t("teamCalendar.common.back")}
          </Button>
        </Actions>
      ) : null}
      {body}
    </section>
  );
}
