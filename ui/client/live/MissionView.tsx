import { useMemo, useRef, useState, type ReactNode } from "react";
import type { Agent, Channel } from "../api/types";
import { useTranslate } from "../i18n/useTranslate";
import { avatarColour } from "../kit/avatar";
import { Button } from "../kit/Button";
import { classes } from "../kit/classes";
import { assignSlots, elapsedText, isLive, MAP_SHIPS, shownActivities, slotPosition, TICKER_SHOWN, type Activity, type ActivityModel } from "./activityModel";
import { logLine, statusText, tagText, whereText, type Names } from "./liveTexts";
import { OrgChartEditor } from "./OrgChartEditor";
import { OrgChartView } from "./OrgChartView";
import { useActivityStore, useClock, type ActivityStore } from "./useActivityModel";
import type { OrgChartState } from "./useOrgChart";
import { ItemButton } from "../kit";

/** Where a click on the live view leads: the conversation a piece of work happens in. */
export interface LiveTarget {
  kind: string;
  session_id: string;
  channel_id: string | null;
  title: string | null;
}

export interface MissionViewProps {
  store: ActivityStore;
  chart: OrgChartState;
  agents: readonly Agent[];
  channels: readonly Channel[];
  onOpen: (target: LiveTarget) => void;
  /** The host's approvals bar, above everything. */
  above?: ReactNode;
}

export function useNames(agents: readonly Agent[], channels: readonly Channel[]): Names {
  return useMemo(() => {
    const agentNames = new Map(agents.map((agent) => [agent.id, agent.name]));
    const channelNames = new Map(channels.map((channel) => [channel.id, channel.name]));
    return {
      agent: (id) => (id ? (agentNames.get(id) ?? null) : null),
      channel: (id) => (id ? (channelNames.get(id) ?? null) : null),
    };
  }, [agents, channels]);
}

export function LiveAvatar({ agentId, name, gear }: { agentId: string; name: string; gear?: boolean }) {
  const colour = avatarColour(agentId);
  return (
    <span className="live-avatar" style={{ color: colour, borderColor: colour }} aria-hidden="true">
      {gear ? "⚙" : (Array.from(name)[0] ?? "?")}
    </span>
  );
}

/** The Work section's main pane: who is working on what, as a map or on the person's org chart. */
export function MissionView({ store, chart, agents, channels, onOpen, above }: MissionViewProps) {
  const t = useTranslate();
  const model = useActivityStore(store);
  const names = useNames(agents, channels);
  const now = useClock(1000);
  const [editing, setEditing] = useState(false);
  const shown = shownActivities(model, now);
  const working = shown.filter((activity) => isLive(activity, now)).length;
  const waiting = model.queue.length;
  const view = chart.view === "org" && chart.chart ? "org" : "starmap";

  const header = (
    <header className="live-header">
      <h2 className="live-header__title">{t("mission.title")}</h2>
      <p className="live-header__line" data-working={working}>
        {working > 0 ? t("mission.workingNow", { count: working }) : t("mission.allQuietLine")}
        {waiting > 0 ? t("mission.waiting", { count: waiting }) : null}
      </p>
      <div className="live-header__switch" role="group" aria-label={t("mission.view")}>
        <Button size="small" variant="quiet" active={view === "starmap"} aria-pressed={view === "starmap"} data-view="starmap" onClick={() => chart.setView("starmap")}>
          {t("mission.view.map")}
        </Button>
        {chart.chart ? (
          <Button size="small" variant="quiet" active={view === "org"} aria-pressed={view === "org"} data-view="org" onClick={() => chart.setView("org")}>
            {t("mission.view.org")}
          </Button>
        ) : (
          <Button size="small" variant="quiet" data-view="create" onClick={() => setEditing(true)}>
            {t("mission.createOrg")}
          </Button>
        )}
        {view === "org" ? (
          <Button size="small" variant="secondary" className="live-header__edit" onClick={() => setEditing(true)}>
            {t("mission.editOrg")}
          </Button>
        ) : null}
      </div>
    </header>
  );

  let body: ReactNode;
  if (editing) {
    body = <OrgChartEditor chart={chart} agents={agents} onDone={() => setEditing(false)} />;
  } else if (view === "org") {
    body = <OrgChartView chart={chart.chart!} model={model} agents={agents} names={names} now={now} onOpen={onOpen} />;
  } else {
    body = <StarMap shown={shown} model={model} names={names} now={now} onOpen={onOpen} />;
  }

  return (
    <section className="live" data-view={editing ? "edit" : view}>
      {above}
      {header}
      {body}
    </section>
  );
}

function StarMap({ shown, model, names, now, onOpen }: { shown: Activity[]; model: ActivityModel; names: Names; now: number; onOpen: (target: LiveTarget) => void }) {
  const t = useTranslate();
  const onMap = shown.slice(0, MAP_SHIPS);
  const slotsRef = useRef(new Map<string, number>());
  const ids = onMap.map((activity) => activity.session_id);
  const key = ids.join("\n");
  const slots = useMemo(() => {
    slotsRef.current = assignSlots(slotsRef.current, ids);
    return slotsRef.current;
    // The ids' text stands for them.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  const ticker = model.ticker.slice(-TICKER_SHOWN).reverse();

  return (
    <div className="live-map">
      <div className="live-map__stage">
        {onMap.length === 0 ? (
          <div className="live-map__empty">
            <h3>{t("mission.empty.title")}</h3>
            <p>{t("mission.empty.text")}</p>
          </div>
        ) : null}
        {onMap.map((activity) => (
          <Ship key={activity.session_id} activity={activity} slot={slots.get(activity.session_id) ?? 0} names={names} now={now} onOpen={onOpen} />
        ))}
        {shown.length > MAP_SHIPS ? (
          <p className="live-map__overflow" title={t("mission.overflow")}>
            {t("mission.overflowCount", { count: shown.length - MAP_SHIPS })}
          </p>
        ) : null}
      </div>
      <aside className="live-log" aria-label={t("mission.log")}>
        <h3 className="live-log__title">{t("mission.log")}</h3>
        <ol className="live-log__lines">
          {ticker.map((event, index) => (
            <li key={`${event.ts}-${index}`} className="live-log__line" data-kind={event.kind}>
              {logLine(event, model, names, t)}
            </li>
          ))}
        </ol>
      </aside>
    </div>
  );
}

function Ship({ activity, slot, names, now, onOpen }: { activity: Activity; slot: number; names: Names; now: number; onOpen: (target: LiveTarget) => void }) {
  const t = useTranslate();
  const live = isLive(activity, now);
  const name = names.agent(activity.agent_id) ?? t("mission.agent");
  const { x, y } = slotPosition(slot);
  const handedOver = activity.origin_session_id && activity.delegated_by ? activity.origin_session_id : null;
  const tag = tagText(activity, t);
  const time = live ? elapsedText(now - activity.state_started_at) : t("mission.finishedAgo", { time: elapsedText(now - activity.last_active) });
  return (
    <div
      className={classes("live-ship", live ? "is-live" : "is-finished", activity.flash === "error" && "is-failed")}
      style={{ left: `${x}%`, top: `${y}%` }}
      data-session={activity.session_id}
      data-agent={activity.agent_id}
      data-slot={slot}
    >
      {handedOver ? (
        <ItemButton
          className="live-ship__station"
          data-origin={handedOver}
          title={t("mission.handedBy", { agent: names.agent(activity.delegated_by) ?? t("mission.anotherAgent") })}
          aria-label={t("mission.handedBy", { agent: names.agent(activity.delegated_by) ?? t("mission.anotherAgent") })}
          onClick={() => onOpen({ kind: "unknown", session_id: handedOver, channel_id: null, title: null })}
        >
          <LiveAvatar agentId={activity.delegated_by!} name={names.agent(activity.delegated_by) ?? "?"} />
          <span className="live-ship__beam" aria-hidden="true" />
        </ItemButton>
      ) : null}
      <ItemButton className="live-ship__body" onClick={() => onOpen(activity)}>
        <LiveAvatar agentId={activity.agent_id} name={name} gear={live && activity.state === "tool"} />
        <span className="live-ship__name">{name}</span>
        <span className="live-ship__status">{statusText(activity, now, t)}</span>
        <span className="live-ship__where">{whereText(activity, names, t)}</span>
        <span className="live-ship__time">{time}</span>
        {tag ? <span className="live-ship__tag">{tag}</span> : null}
      </ItemButton>
    </div>
  );
}

/** The narrow screen's strip above the work list: the agents working now. */
export function WorkingStrip({ store, agents }: { store: ActivityStore; agents: readonly Agent[] }) {
  const t = useTranslate();
  const model = useActivityStore(store);
  const now = useClock(5000);
  const live = shownActivities(model, now).filter((activity) => isLive(activity, now));
  if (live.length === 0) return null;
  const nameOf = (id: string) => agents.find((agent) => agent.id === id)?.name ?? t("mission.agent");
  return (
    <div className="live-strip" data-count={live.length}>
      <span className="live-strip__label">{t("mission.strip")}</span>
      {live.map((activity) => (
        <span key={activity.session_id} className="live-strip__item" title={t("mission.stripItem", { agent: nameOf(activity.agent_id), title: activity.title ?? t("mission.working") })}>
          <LiveAvatar agentId={activity.agent_id} name={nameOf(activity.agent_id)} />
        </span>
      ))}
    </div>
  );
}
