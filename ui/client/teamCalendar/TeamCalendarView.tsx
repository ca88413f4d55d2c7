import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Dialog, Radio, TextArea } from "../kit";
import { isToday } from "../kit/relativeTimes";
import { isServiceOff } from "../kit/serviceOff";
import { useRequestGuard } from "../kit/useRequestGuard";
import { initials } from "../shell/shellRows";
import { CalendarSharePicker } from "./CalendarSharePicker";
import { checkHours, hoursProblemText } from "./hours";
import { LatestWrites } from "./latestWrites";
import {
  providerTitle,
  readMine,
  readView,
  saveFailureText,
  servesCustomers,
  type CalendarPerson,
  type CalendarProvider,
  type CalendarView,
  type SharedCalendar,
} from "./model";
import { buildPreview } from "./preview";
import { pendingTeamSignIn } from "./pendingSignIn";
import { ProviderTiles } from "./ProviderTiles";
import { defaultRules, type BookingRules } from "./rules";
import { RulesForm } from "./RulesForm";
import { ServicesEditor } from "./ServicesEditor";
import type { Service } from "./services";
import { defaultTeamCalendarApi, type TeamCalendarApi } from "./teamCalendarApi";
import { TeamCalendarSignIn, type NewTeamConnection } from "./TeamCalendarSignIn";

export interface TeamCalendarTeam {
  id: string;
  name: string;
}

export interface TeamCalendarAgent {
  id: string;
  name: string;
}

export interface TeamCalendarViewProps {
  team: TeamCalendarTeam;
  agent: TeamCalendarAgent;
  /** Called whenever the view learns whether it has problems or newly shared calendars. */
  onAttention?: (attention: boolean) => void;
  /** The team calendar operations; the app's own client unless a test hands in another. */
  api?: TeamCalendarApi;
  /** Reads the signed-in person; the app's own `getMe` unless a test hands in another. */
  readMe?: () => Promise<unknown>;
}

type Screen =
  | { kind: "main" }
  | { kind: "ask"; memberId: string | null }
  | { kind: "connect" }
  | { kind: "signIn"; provider: CalendarProvider }
  | { kind: "share"; connection: NewTeamConnection; signOutOnCancel: boolean };

const NOTE_LIMIT = 500;

function readMeAnswer(value: unknown): { id: string; name: string } {
  const me = (value ?? {}) as { id?: unknown; display_name?: unknown; name?: unknown; email?: unknown };
  const name = [me.display_name, me.name, me.email].find((candidate) => typeof candidate === "string" && candidate !== "");
  return { id: me.id === undefined || me.id === null ? "" : String(me.id), name: typeof name === "string" ? name : "" };
}

/** The team agent's Calendar tab, for the agent's manager. */
export function TeamCalendarView({ team, agent, onAttention, api = defaultTeamCalendarApi, readMe = () => apiClient.getMe() }: TeamCalendarViewProps) {
  const t = useTranslate();
  const { language, locale } = useLocale();
  const guard = useRequestGuard(`${team.id}/${agent.id}`);
  const [view, setView] = useState<CalendarView | null>(null);
  const [state, setState] = useState<"loading" | "ready" | "failed" | "off">("loading");
  const [me, setMe] = useState<{ id: string; name: string }>({ id: "", name: "" });
  const [screen, setScreen] = useState<Screen>(() => {
    const resumed = pendingTeamSignIn(team.id, agent.id, null);
    return resumed ? { kind: "signIn", provider: resumed } : { kind: "main" };
  });
  const [drafts, setDrafts] = useState<Record<string, BookingRules>>({});
  const [rowProblems, setRowProblems] = useState<Record<string, string>>({});
  const [rulesProblems, setRulesProblems] = useState<Record<string, string | null>>({});
  const [failure, setFailure] = useState<string | null>(null);
  const [reminded, setReminded] = useState<Set<string>>(new Set());
  const [removing, setRemoving] = useState<CalendarPerson | null>(null);
  const [notes, setNotes] = useState<Record<string, string>>({});
  const [sending, setSending] = useState(false);
  const attention = useRef(onAttention);
  attention.current = onAttention;
  const agentName = agent.name;

  const load = useCallback(async () => {
    const current = guard();
    try {
      const next = readView(await api.get(team.id, agent.id));
      if (!current()) return;
      setView(next);
      setState("ready");
      // While rule writes are outstanding the form keeps what the person typed.
      if (!writes.current.busy) setDrafts({});
      attention.current?.(next.problems.length > 0 || next.people.some((person) => person.calendars.some((calendar) => calendar.new)));
      for (const person of next.people) {
        if (person.calendars.some((calendar) => calendar.new)) void api.seen(team.id, agent.id, person.tc_connection_id).catch(() => undefined);
      }
    } catch (error) {
      if (current()) setState(isServiceOff(error) ? "off" : "failed");
    }
  }, [api, guard, team.id, agent.id]);

  const writes = useRef(
    new LatestWrites<BookingRules>(
      (signer, rules) => api.putRules(team.id, agent.id, signer, rules as unknown as Record<string, unknown>),
      (signer, error) => {
        setRulesProblems((current) => ({ ...current, [signer]: error ? saveFailureText(error, t) : null }));
        if (!writes.current.busy) void load();
      },
    ),
  );

  useEffect(() => {
    void load();
    readMe().then(
      (answer) => setMe(readMeAnswer(answer)),
      () => undefined,
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [load]);

  const act = async (action: () => Promise<unknown>) => {
    setFailure(null);
    try {
      await action();
    } catch (error) {
      setFailure(saveFailureText(error, t));
    }
    await load();
  };

  // One default per view, so a form showing them keeps what the person types between renders.
  const defaults = useMemo(() => defaultRules(view?.server_timezone ?? null), [view]);
  const preview = useMemo(
    () => (view ? buildPreview(view.people, view.services, agentName, view.server_timezone, language, t) : null),
    [view, agentName, language, t],
  );

  if (state === "loading") return <p role="status">{t("teamCalendar.common.loading")}</p>;
  if (state === "off") return <p className="team-calendar__off">{t("teamCalendar.problem.providerDown")}</p>;
  if (state === "failed" || !view) {
    return (
      <div className="team-calendar__load-failed" role="alert">
        <p>{t("teamCalendar.problem.loadFailed")}</p>
        <Button variant="secondary" onClick={() => void load()}>
          {t("teamCalendar.common.tryAgain")}
        </Button>
      </div>
    );
  }

  const rulesOf = (person: CalendarPerson): BookingRules => drafts[person.signer] ?? person.rules ?? defaults;
  const changeRules = (person: CalendarPerson, rules: BookingRules) => {
    setDrafts((current) => ({ ...current, [person.signer]: rules }));
    const problem = checkHours(rules.hours);
    if (problem) {
      setRulesProblems((current) => ({ ...current, [person.signer]: hoursProblemText(problem, language, t) }));
      return;
    }
    setRulesProblems((current) => ({ ...current, [person.signer]: null }));
    writes.current.write(person.signer, rules);
  };

  const setAudience = async (person: CalendarPerson, calendar: SharedCalendar, audience: "team" | "customers") => {
    const key = `${person.tc_connection_id}/${calendar.id}`;
    setRowProblems((current) => ({ ...current, [key]: "" }));
    if (audience === "customers") {
      const rules = rulesOf(person);
      const problem = checkHours(rules.hours);
      if (problem) {
        setRowProblems((current) => ({ ...current, [key]: hoursProblemText(problem, language, t) }));
        return;
      }
      await act(async () => {
        // Customers can only book someone who has rules: a person without any gets the defaults first.
        if (!person.rules) await api.putRules(team.id, agent.id, person.signer, { ...defaults } as unknown as Record<string, unknown>);
        await api.setAudience(team.id, agent.id, person.tc_connection_id, calendar.id, audience);
      });
      return;
    }
    await act(() => api.setAudience(team.id, agent.id, person.tc_connection_id, calendar.id, audience));
  };

  const saveServices = async (services: Service[]): Promise<string | null> => {
    try {
      await api.putServices(team.id, agent.id, services);
      void load();
      return null;
    } catch (error) {
      void load();
      return saveFailureText(error, t);
    }
  };

  const mine = view.people.find((person) => person.signer === me.id);
  const connectedIds = new Set(view.people.map((person) => person.signer));
  const openRequests = view.requests.filter((request) => request.state === "open");
  const latestRequest = (userId: string) =>
    view.requests.filter((request) => request.user_id === userId).sort((a, b) => Date.parse(b.created_at) - Date.parse(a.created_at))[0];
  const when = (iso: string) => {
    const moment = new Date(Date.parse(iso));
    if (Number.isNaN(moment.getTime())) return iso;
    return isToday(iso, Date.now())
      ? t("teamCalendar.when.todayAt", { time: moment.toLocaleTimeString(locale, { hour: "numeric", minute: "2-digit", hour12: language !== "es" }) })
      : t("teamCalendar.when.onDate", { date: moment.toLocaleDateString(locale, { day: "numeric", month: "long" }) });
  };
  const dateOf = (iso: string) => {
    const moment = new Date(Date.parse(iso));
    return Number.isNaN(moment.getTime()) ? iso : moment.toLocaleDateString(locale, { day: "numeric", month: "long" });
  };

  const chooseMine = async () => {
    setFailure(null);
    try {
      const own = readMine(await api.mine()).find((connection) => connection.agent_id === agent.id && connection.team_id === team.id);
      if (own) setScreen({ kind: "share", connection: own, signOutOnCancel: false });
    } catch (error) {
      setFailure(saveFailureText(error, t));
    }
  };

  if (screen.kind === "connect" || screen.kind === "signIn" || screen.kind === "share") {
    const back = () => setScreen({ kind: "main" });
    if (screen.kind === "connect") {
      return (
        <section className="team-calendar">
          <Button variant="quiet" onClick={back}>
            {t("teamCalendar.ask.back")}
          </Button>
          <h3>{t("teamCalendar.connect.choose")}</h3>
          <ProviderTiles onChoose={(provider) => setScreen({ kind: "signIn", provider })} />
        </section>
      );
    }
    if (screen.kind === "signIn") {
      return (
        <section className="team-calendar">
          <TeamCalendarSignIn
            api={api}
            provider={screen.provider}
            teamId={team.id}
            agentId={agent.id}
            agentName={agentName}
            managerName={me.name}
            back={{ label: t("teamCalendar.ask.back"), onClick: back }}
            onDone={(connection) => setScreen({ kind: "share", connection, signOutOnCancel: true })}
          />
        </section>
      );
    }
    return (
      <section className="team-calendar">
        <CalendarSharePicker
          api={api}
          mode="new"
          signOutOnCancel={screen.signOutOnCancel}
          connectionId={screen.connection.tc_connection_id}
          calendars={screen.connection.calendars}
          address={screen.connection.address}
          agentName={agentName}
          managerName={me.name}
          onSaved={() => {
            back();
            void load();
          }}
          onCancel={() => {
            if (screen.signOutOnCancel) void api.disconnect(screen.connection.tc_connection_id).catch(() => undefined).then(load);
            back();
          }}
        />
      </section>
    );
  }

  if (screen.kind === "ask") {
    const chosen = view.members.find((member) => member.id === screen.memberId) ?? null;
    const askedIds = new Set(openRequests.map((request) => request.user_id));
    const send = async () => {
      if (!chosen) return;
      setSending(true);
      setFailure(null);
      try {
        await api.ask(team.id, agent.id, { member_id: chosen.id, note: (notes[chosen.id] ?? "").trim() });
        await load();
        setScreen({ kind: "main" });
      } catch (error) {
        setFailure(saveFailureText(error, t));
      } finally {
        setSending(false);
      }
    };
    const others = view.members.filter((member) => member.id !== me.id);
    return (
      <section className="team-calendar team-calendar-ask">
        <Button variant="quiet" onClick={() => setScreen({ kind: "main" })}>
          {t("teamCalendar.ask.back")}
        </Button>
        <h3>{t("teamCalendar.ask.title")}</h3>
        <p>{t("teamCalendar.ask.intro", { agent: agentName })}</p>
        {others.length === 0 ? (
          <p>{t("teamCalendar.ask.noMembers")}</p>
        ) : (
          <fieldset>
            <legend>{t("teamCalendar.ask.who")}</legend>
            {others.map((member) => {
              const reason = connectedIds.has(member.id) ? t("teamCalendar.ask.connected") : askedIds.has(member.id) ? t("teamCalendar.ask.asked") : undefined;
              return (
                <Radio
                  key={member.id}
                  name="ask-member"
                  label={member.name}
                  hint={reason}
                  disabled={reason !== undefined}
                  checked={screen.memberId === member.id}
                  onCheckedChange={(checked) => checked && setScreen({ kind: "ask", memberId: member.id })}
                />
              );
            })}
            {me.id ? <Radio name="ask-member" label={me.name} hint={t("teamCalendar.ask.you")} disabled checked={false} onChange={() => undefined} /> : null}
          </fieldset>
        )}
        {chosen ? (
          <TextArea
            label={
              <>
                {t("teamCalendar.ask.noteLabel", { person: chosen.name })} <span className="team-calendar__hint">{t("teamCalendar.common.optional")}</span>
              </>
            }
            placeholder={t("teamCalendar.ask.notePlaceholder")}
            maxLength={NOTE_LIMIT}
            value={notes[chosen.id] ?? ""}
            onChange={(event) => setNotes((current) => ({ ...current, [chosen.id]: event.target.value }))}
          />
        ) : null}
        {failure ? (
          <p className="team-calendar__failure" role="alert">
            {failure}
          </p>
        ) : null}
        {others.length > 0 ? (
          <Actions>
            <Button variant="primary" disabled={!chosen || sending} onClick={() => void send()}>
              {sending ? t("teamCalendar.ask.sending") : chosen ? t("teamCalendar.ask.send", { person: chosen.name }) : t("teamCalendar.ask.sendNobody")}
            </Button>
          </Actions>
        ) : null}
      </section>
    );
  }

  const notices = [
    ...view.people.flatMap((person) => {
      if (person.status === "needs_reconnect") {
        return [
          <div key={`reconnect-${person.tc_connection_id}`} className="team-calendar__notice" role="status">
            <strong>{t("teamCalendar.problem.needsReconnect.title", { person: person.name })}</strong>
            <p>{t("teamCalendar.problem.needsReconnect.body", { person: person.name, agent: agentName })}</p>
            {reminded.has(person.tc_connection_id) ? (
              <span>{t("teamCalendar.problem.reminded")}</span>
            ) : (
              <Button
                variant="secondary"
                onClick={() =>
                  void api.remind(team.id, agent.id, person.tc_connection_id).then(
                    () => setReminded((current) => new Set(current).add(person.tc_connection_id)),
                    (error) => setFailure(saveFailureText(error, t)),
                  )
                }
              >
                {t("teamCalendar.problem.needsReconnect.action", { person: person.name })}
              </Button>
            )}
          </div>,
        ];
      }
      if (person.status === "paused") {
        return [
          <div key={`paused-${person.tc_connection_id}`} className="team-calendar__notice" role="status">
            <strong>{t("teamCalendar.problem.paused.title", { person: person.name })}</strong>
            <p>{t("teamCalendar.problem.paused.body", { person: person.name, agent: agentName })}</p>
          </div>,
        ];
      }
      return [];
    }),
    ...view.members
      .filter((member) => !connectedIds.has(member.id))
      .flatMap((member) => {
        const request = latestRequest(member.id);
        if (!request || (request.state !== "declined" && request.state !== "expired")) return [];
        const kind = request.state === "declined" ? "declined" : "expired";
        return [
          <div key={`request-${request.id}`} className="team-calendar__notice" role="status">
            <strong>{t(`teamCalendar.problem.${kind}.title`, { person: member.name })}</strong> <span>{t(`teamCalendar.problem.${kind}.body`, { agent: agentName })}</span>
            <Actions>
              <Button variant="secondary" onClick={() => setScreen({ kind: "ask", memberId: member.id })}>
                {t("teamCalendar.problem.askAgain")}
              </Button>
              <Button variant="quiet" onClick={() => void act(() => api.cancelRequest(team.id, agent.id, request.id))}>
                {t("teamCalendar.common.dismiss")}
              </Button>
            </Actions>
          </div>,
        ];
      }),
    ...view.people.flatMap((person) => {
      const count = person.calendars.filter((calendar) => calendar.new).length;
      return count > 0
        ? [
            <p key={`new-${person.tc_connection_id}`} className="team-calendar__notice" role="status">
              {t("teamCalendar.person.justShared", { person: person.name, count, agent: agentName })}
            </p>,
          ]
        : [];
    }),
  ];

  const failureLine = failure ? (
    <p className="team-calendar__failure" role="alert">
      {failure}
    </p>
  ) : null;

  if (view.people.length === 0 && openRequests.length === 0) {
    return (
      <section className="team-calendar">
        {notices}
        {failureLine}
        <p>{t("teamCalendar.empty.intro", { agent: agentName })}</p>
        <h3>{t("teamCalendar.empty.whose")}</h3>
        <ul className="team-calendar-tiles">
          <li className="team-calendar-tiles__tile">
            <strong>{t("teamCalendar.empty.mine.title")}</strong>
            <span>{t("teamCalendar.empty.mine.body")}</span>
            <Button variant="primary" onClick={() => setScreen({ kind: "connect" })}>
              {t("teamCalendar.empty.mine.action")}
            </Button>
          </li>
          <li className="team-calendar-tiles__tile">
            <strong>{t("teamCalendar.empty.teammate.title")}</strong>
            <span>{t("teamCalendar.empty.teammate.body")}</span>
            <Button variant="secondary" onClick={() => setScreen({ kind: "ask", memberId: null })}>
              {t("teamCalendar.empty.teammate.action")}
            </Button>
          </li>
        </ul>
      </section>
    );
  }

  const anyCustomerCalendar = view.people.some((person) => person.calendars.some(servesCustomers));
  const offerers = [...view.members, ...(me.id && !view.members.some((member) => member.id === me.id) ? [me] : [])];

  return (
    <section className="team-calendar">
      {notices}
      {failureLine}
      {anyCustomerCalendar ? <ServicesEditor services={view.services} agentName={agentName} offerers={offerers} save={saveServices} /> : null}
      {openRequests.map((request) => (
        <div key={request.id} className="team-calendar__waiting">
          <p>{t("teamCalendar.waiting.asked", { when: when(request.created_at), person: request.name, until: dateOf(request.expires_at) })}</p>
          <p className="team-calendar__hint">{t("teamCalendar.waiting.nothingYet", { person: request.name })}</p>
          <Button variant="quiet" onClick={() => void act(() => api.cancelRequest(team.id, agent.id, request.id))}>
            {t("teamCalendar.waiting.cancel")}
          </Button>
        </div>
      ))}
      {view.people.map((person) => {
        const own = person.signer === me.id;
        const shared = person.calendars.filter((calendar) => calendar.share !== "off");
        const connectedLine = t(isToday(person.connected_at, Date.now()) ? "teamCalendar.person.connectedToday" : "teamCalendar.person.connectedOn", {
          address: person.address,
          provider: providerTitle(person.provider, t),
          person: person.name,
          date: dateOf(person.connected_at),
        });
        return (
          <article key={person.tc_connection_id} className="team-calendar-person" aria-label={person.name}>
            <header className="team-calendar-person__row">
              <span className="team-calendar-person__initials" aria-hidden="true">
                {initials(person.name)}
              </span>
              <div>
                <strong>{person.name}</strong>
                <p className="team-calendar__hint">{connectedLine}</p>
              </div>
              <Button variant="quiet" onClick={() => setRemoving(person)}>
                {t("teamCalendar.person.remove")}
              </Button>
            </header>
            {shared.length === 0 ? (
              own ? (
                <div>
                  <p>{t("teamCalendar.person.nothingSharedMine", { agent: agentName })}</p>
                  <Button variant="secondary" onClick={() => void chooseMine()}>
                    {t("teamCalendar.person.chooseMine", { agent: agentName })}
                  </Button>
                </div>
              ) : (
                <p>{t("teamCalendar.person.nothingShared", { person: person.name, agent: agentName })}</p>
              )
            ) : (
              <ul className="team-calendar-person__calendars">
                {shared.map((calendar) => {
                  const key = `${person.tc_connection_id}/${calendar.id}`;
                  return (
                    <li key={calendar.id} className="team-calendar-calendar">
                      <span className="team-calendar__swatch" style={{ background: calendar.color || undefined }} aria-hidden="true" />
                      <span className="team-calendar-calendar__name">{calendar.name}</span>
                      {calendar.new ? <span className="team-calendar__badge">{t("teamCalendar.common.new")}</span> : null}
                      {calendar.share === "busy" ? (
                        <div>
                          <span>{t("teamCalendar.calendar.busyOnly", { person: person.name })}</span>
                          <p className="team-calendar__hint">{t("teamCalendar.calendar.busyOnlyHint", { agent: agentName, person: person.name })}</p>
                        </div>
                      ) : calendar.read_only ? (
                        <div>
                          <span>{t("teamCalendar.calendar.teamOnlyReadOnly")}</span>
                          <p className="team-calendar__hint">{t("teamCalendar.calendar.readOnlyHint")}</p>
                        </div>
                      ) : (
                        <fieldset className="team-calendar-calendar__audience">
                          <legend className="team-calendar__hidden">{t("teamCalendar.calendar.audience", { calendar: calendar.name })}</legend>
                          <Radio name={`audience-${key}`} label={t("teamCalendar.calendar.teamOnly")} checked={calendar.audience === "team"} onCheckedChange={(checked) => checked && void setAudience(person, calendar, "team")} />
                          <Radio
                            name={`audience-${key}`}
                            label={t("teamCalendar.calendar.customersToo")}
                            checked={calendar.audience === "customers"}
                            onCheckedChange={(checked) => checked && void setAudience(person, calendar, "customers")}
                          />
                        </fieldset>
                      )}
                      {rowProblems[key] ? (
                        <p className="team-calendar__failure" role="alert">
                          {rowProblems[key]}
                        </p>
                      ) : null}
                    </li>
                  );
                })}
              </ul>
            )}
            {person.calendars.some(servesCustomers) ? (
              <RulesForm
                person={person}
                rules={rulesOf(person)}
                agentName={agentName}
                channel={view.notify_channel}
                problem={rulesProblems[person.signer] ?? null}
                onChange={(rules) => changeRules(person, rules)}
              />
            ) : null}
          </article>
        );
      })}
      <Actions>
        {mine ? null : (
          <Button variant="secondary" onClick={() => setScreen({ kind: "connect" })}>
            {t("teamCalendar.empty.mine.action")}
          </Button>
        )}
        <Button variant="secondary" onClick={() => setScreen({ kind: "ask", memberId: null })}>
          {t("teamCalendar.empty.teammate.action")}
        </Button>
      </Actions>
      {preview ? (
        <div className="team-calendar-preview">
          <div className="team-calendar-preview__panel">
            <h4>{t("teamCalendar.preview.customerCan")}</h4>
            <ul>
              {preview.customerCan.map((line) => (
                <li key={line}>{line}</li>
              ))}
              {preview.customerCannot.map((line) => (
                <li key={line} className="team-calendar-preview__cannot">
                  {line}
                </li>
              ))}
            </ul>
          </div>
          <div className="team-calendar-preview__panel">
            <h4>{t("teamCalendar.preview.teamCan")}</h4>
            <ul>
              {preview.teamCan.map((line) => (
                <li key={line}>{line}</li>
              ))}
              {preview.teamCannot.map((line) => (
                <li key={line} className="team-calendar-preview__cannot">
                  {line}
                </li>
              ))}
            </ul>
          </div>
        </div>
      ) : null}
      {removing ? (
        <Dialog
          title={t("teamCalendar.remove.title", { person: removing.name, agent: agentName })}
          size="small"
          onClose={() => setRemoving(null)}
          footer={
            <Actions>
              <Button variant="secondary" autoFocus onClick={() => setRemoving(null)}>
                {t("teamCalendar.remove.keep")}
              </Button>
              <Button
                variant="danger"
                onClick={() => {
                  const person = removing;
                  setRemoving(null);
                  void act(() => api.remove(team.id, agent.id, person.tc_connection_id));
                }}
              >
                {t("teamCalendar.remove.confirm", { agent: agentName })}
              </Button>
            </Actions>
          }
        >
          <p>{t("teamCalendar.remove.body", { person: removing.name, agent: agentName, provider: providerTitle(removing.provider, t) })}</p>
        </Dialog>
      ) : null}
    </section>
  );
}
