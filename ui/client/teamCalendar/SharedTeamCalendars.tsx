import { useCallback, useEffect, useState } from "react";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { CalendarSharePicker } from "./CalendarSharePicker";
import { hoursSummary } from "./hours";
import { providerTitle, readMine, saveFailureText, servesCustomers, type MyConnection } from "./model";
import { servicesText } from "./preview";
import { zoneName } from "./rules";
import { defaultTeamCalendarApi, type TeamCalendarApi } from "./teamCalendarApi";
import { TeamCalendarSignIn } from "./TeamCalendarSignIn";

type Open = { kind: "change" | "disconnect" | "reconnect"; connectionId: string } | null;

/** The calendars one shares with team agents, under the personal Calendar tab. */
export function SharedTeamCalendars({ api = defaultTeamCalendarApi }: { api?: TeamCalendarApi }) {
  const t = useTranslate();
  const { language } = useLocale();
  const guard = useRequestGuard();
  const [connections, setConnections] = useState<MyConnection[]>([]);
  const [open, setOpen] = useState<Open>(null);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<{ connectionId: string; text: string } | null>(null);

  const load = useCallback(async () => {
    const current = guard();
    try {
      const found = readMine(await api.mine());
      if (current()) setConnections(found);
    } catch {
      // Without the list the section stays hidden; the rest of the tab is unaffected.
    }
  }, [api, guard]);

  useEffect(() => {
    void load();
  }, [load]);

  if (connections.length === 0) return null;

  const disconnect = async (connection: MyConnection) => {
    setBusy(true);
    setFailure(null);
    try {
      await api.disconnect(connection.tc_connection_id);
      setOpen(null);
      await load();
    } catch (error) {
      // The calendar is still connected: say so, and let the person try again.
      setFailure({ connectionId: connection.tc_connection_id, text: saveFailureText(error, t) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="team-calendar-mine">
      <h3>{t("teamCalendar.mine.title")}</h3>
      <p className="team-calendar__hint">{t("teamCalendar.mine.intro")}</p>
      {connections.map((connection) => {
        const agent = connection.agent_name;
        const manager = connection.manager_name;
        const isOpen = open?.connectionId === connection.tc_connection_id ? open.kind : null;
        if (isOpen === "reconnect") {
          return (
            <TeamCalendarSignIn
              key={connection.tc_connection_id}
              api={api}
              provider={connection.provider}
              teamId={connection.team_id}
              agentId={connection.agent_id}
              agentName={agent}
              managerName={manager}
              back={{ label: t("teamCalendar.common.back"), onClick: () => setOpen(null) }}
              onDone={() => {
                setOpen(null);
                void load();
              }}
            />
          );
        }
        if (isOpen === "change") {
          return (
            <CalendarSharePicker
              key={connection.tc_connection_id}
              api={api}
              mode="edit"
              connectionId={connection.tc_connection_id}
              calendars={connection.calendars}
              agentName={agent}
              managerName={manager}
              bookableCalendarId={connection.rules?.bookable_calendar_id ?? null}
              onSaved={() => {
                setOpen(null);
                void load();
              }}
              onCancel={() => setOpen(null)}
            />
          );
        }
        const shared = connection.calendars.filter((calendar) => calendar.share !== "off");
        const rules = connection.rules;
        const summary =
          rules && connection.services.length > 0
            ? t(rules.change_window_h === null ? "teamCalendar.mine.rulesSummaryNoChange" : "teamCalendar.mine.rulesSummary", {
                services: servicesText(connection.services, language, t),
                hours: hoursSummary(rules.hours, language, t),
                zone: zoneName(rules.timezone, language),
                window: rules.change_window_h === null ? "" : t("teamCalendar.hours", { count: rules.change_window_h }),
                manager,
              })
            : null;
        const cardFailure = failure?.connectionId === connection.tc_connection_id ? failure.text : null;
        return (
          <article key={connection.tc_connection_id} className="team-calendar-mine__card" aria-label={`${agent} · ${connection.team_name}`}>
            <strong>{`${agent} · ${connection.team_name}`}</strong>
            <p className="team-calendar__hint">
              {t("teamCalendar.mine.managedBy", { address: connection.address, provider: providerTitle(connection.provider, t), manager })}
            </p>
            {connection.status === "needs_reconnect" ? (
              <div className="team-calendar__notice" role="status">
                <strong>{t("teamCalendar.mine.lost", { agent })}</strong> <span>{t("teamCalendar.mine.lostBody", { address: connection.address })}</span>
                <Button variant="secondary" onClick={() => setOpen({ kind: "reconnect", connectionId: connection.tc_connection_id })}>
                  {t("teamCalendar.mine.reconnect")}
                </Button>
              </div>
            ) : null}
            {connection.status === "paused" ? (
              <p className="team-calendar__notice" role="status">
                {t("teamCalendar.mine.paused", { agent })}
              </p>
            ) : null}
            <ul className="team-calendar-mine__calendars">
              {shared.map((calendar) => (
                <li key={calendar.id}>
                  <span className="team-calendar__swatch" style={{ background: calendar.color || undefined }} aria-hidden="true" />
                  <span>{calendar.name}</span>{" "}
                  <span className="team-calendar__hint">
                    {calendar.share === "busy"
                      ? t("teamCalendar.share.busy")
                      : servesCustomers(calendar)
                        ? t("teamCalendar.mine.sharedCustomers")
                        : t("teamCalendar.mine.sharedTeam")}
                  </span>
                  {servesCustomers(calendar) && summary ? <p className="team-calendar__hint">{summary}</p> : null}
                </li>
              ))}
            </ul>
            {isOpen === "disconnect" ? (
              <div className="team-calendar__confirm" role="group">
                <p>{t("teamCalendar.mine.disconnectConfirm", { agent, manager })}</p>
                {cardFailure ? (
                  <p className="team-calendar__failure" role="alert">
                    {cardFailure}
                  </p>
                ) : null}
                <Actions>
                  <Button variant="secondary" autoFocus onClick={() => setOpen(null)} disabled={busy}>
                    {t("teamCalendar.common.cancel")}
                  </Button>
                  <Button variant="danger" onClick={() => void disconnect(connection)} disabled={busy}>
                    {cardFailure ? t("teamCalendar.common.tryAgain") : t("teamCalendar.mine.disconnectYes")}
                  </Button>
                </Actions>
              </div>
            ) : (
              <Actions>
                <Button variant="secondary" onClick={() => setOpen({ kind: "change", connectionId: connection.tc_connection_id })}>
                  {t("teamCalendar.mine.change", { agent })}
                </Button>
                <Button variant="quiet" onClick={() => { setFailure(null); setOpen({ kind: "disconnect", connectionId: connection.tc_connection_id }); }}>
                  {t("teamCalendar.mine.disconnect", { agent })}
                </Button>
              </Actions>
            )}
          </article>
        );
      })}
    </section>
  );
}
