import { useMemo, useState } from "react";
import type { Agent } from "../api/types";
import { useTranslate } from "../i18n/useTranslate";
import { avatarColour } from "../kit/avatar";
import { Button } from "../kit/Button";
import { classes } from "../kit/classes";
import { elapsedText, isJustFinished, isLive, waitText, type Activity, type ActivityModel } from "./activityModel";
import { podTitle, statusText, tagText, whereText, type Names } from "./liveTexts";
import type { LiveTarget } from "./MissionView";
import { LiveAvatar } from "./MissionView";
import { elbowPath, layoutChart, pruneChart, ROOT, VIEW_LAYOUT, type OrgChart } from "./orgChart";
import { ItemButton } from "../kit";

const NODE_LEFT = 90;
const NODE_TOP = 28;
const LINE_FROM = 104;
const LINE_FROM_ROOT = 52;
const LINE_TO = 30;
const OFF_WIDTH = 220;
const OFF_GAP = 10;
const OFF_ABOVE = 78;
const OFF_FIRST = 86;
const OFF_STEP = 168;
const OFF_GROWTH = 250;
const QUEUE_BOX = 280;
const PODS = 4;

/** An agent's state on the chart: its newest live activity, else its newest just finished one. */
export function agentStates(model: ActivityModel, now: number): Map<string, Activity> {
  const states = new Map<string, Activity>();
  const rank = (activity: Activity) => (isLive(activity, now) ? 2 : isJustFinished(activity, now) ? 1 : 0);
  for (const activity of model.activities.values()) {
    const score = rank(activity);
    if (score === 0) continue;
    const held = states.get(activity.agent_id);
    if (!held || score > rank(held) || (score === rank(held) && activity.last_active > held.last_active)) states.set(activity.agent_id, activity);
  }
  return states;
}

/** A temporary curve from the agent that handed work over to the one doing it. */
function handOverCurve(from: { x: number; y: number }, to: { x: number; y: number }) {
  const start = { x: from.x + 28, y: from.y + 4 };
  const end = { x: to.x - 14, y: to.y - 26 };
  const direction = end.x >= start.x ? 1 : -1;
  const c1 = { x: start.x + direction * Math.min(100, Math.abs(end.x - start.x) / 2), y: start.y };
  const c2 = { x: end.x - direction * 60, y: end.y - 70 };
  // The curve's middle (t = 0.5) carries the pill.
  const mid = { x: (start.x + 3 * c1.x + 3 * c2.x + end.x) / 8, y: (start.y + 3 * c1.y + 3 * c2.y + end.y) / 8 };
  return { path: `M ${start.x} ${start.y} C ${c1.x} ${c1.y} ${c2.x} ${c2.y} ${end.x} ${end.y}`, pill: { x: mid.x + 14, y: mid.y - 18 } };
}

export function OrgChartView({ chart, model, agents, names, now, onOpen }: { chart: OrgChart; model: ActivityModel; agents: readonly Agent[]; names: Names; now: number; onOpen: (target: LiveTarget) => void }) {
  const t = useTranslate();
  const [queueOf, setQueueOf] = useState<string | null>(null);
  const existing = useMemo(() => new Set(agents.map((agent) => agent.id)), [agents]);
  const pruned = useMemo(() => pruneChart(chart, existing), [chart, existing]);
  const layout = useMemo(() => layoutChart(pruned, VIEW_LAYOUT), [pruned]);
  const states = agentStates(model, now);

  // Agents at work, queued or handing work over without a seat stand beside the tree.
  const involved = new Set<string>([...states.keys(), ...model.queue.map((entry) => entry.agent_id)]);
  for (const activity of states.values()) if (activity.delegated_by) involved.add(activity.delegated_by);
  const offChart = [...involved].filter((id) => !pruned.has(id) && existing.has(id)).sort((a, b) => (names.agent(a) ?? "").localeCompare(names.agent(b) ?? ""));
  const offLeft = layout.width + OFF_GAP;
  const offTop = VIEW_LAYOUT.firstY - OFF_ABOVE;
  const points = new Map(layout.nodes.map((node) => [node.id, { x: node.x, y: node.y }]));
  offChart.forEach((id, index) => points.set(id, { x: offLeft + OFF_WIDTH / 2, y: offTop + OFF_FIRST + index * OFF_STEP }));
  const width = layout.width + (offChart.length ? OFF_GROWTH : 0);
  const height = Math.max(layout.height, offChart.length ? offTop + OFF_FIRST + (offChart.length - 1) * OFF_STEP + VIEW_LAYOUT.bottom : 0);

  const lineState = (id: string): string | null => {
    const boss = pruned.get(id)?.reports_to ?? null;
    const activity = states.get(id);
    if (activity && boss && activity.delegated_by === boss) return isLive(activity, now) ? "lit" : "fading";
    if (boss && model.queue.some((entry) => entry.agent_id === id && entry.kind === "delegation" && entry.from_agent_id === boss)) return "queued";
    return null;
  };

  const curves = [...states.values()]
    .filter((activity) => activity.delegated_by && activity.delegated_by !== (pruned.get(activity.agent_id)?.reports_to ?? null))
    .map((activity) => ({ activity, from: points.get(activity.delegated_by!), to: points.get(activity.agent_id) }))
    .filter((curve): curve is { activity: Activity; from: { x: number; y: number }; to: { x: number; y: number } } => !!curve.from && !!curve.to);

  const openQueue = queueOf ? points.get(queueOf) : undefined;

  return (
    <div className="live-org">
      <div className="live-org__stage" style={{ width, height }}>
        <svg className="live-org__lines" width={width} height={height} aria-hidden="true">
          {layout.nodes
            .filter((node) => node.id !== ROOT)
            .map((node) => {
              const boss = points.get(node.boss ?? ROOT)!;
              const state = lineState(node.id);
              const colour = node.boss && node.boss !== ROOT ? avatarColour(node.boss) : undefined;
              return (
                <path
                  key={node.id}
                  className={classes("live-org__line", state && `is-${state}`)}
                  data-line={node.id}
                  data-state={state ?? "idle"}
                  d={elbowPath(boss.x, boss.y + (node.boss === ROOT ? LINE_FROM_ROOT : LINE_FROM), node.x, node.y - LINE_TO)}
                  style={state && colour ? { stroke: colour } : undefined}
                />
              );
            })}
          {curves.map(({ activity, from, to }) => {
            const curve = handOverCurve(from, to);
            return <path key={activity.session_id} className={classes("live-org__curve", isLive(activity, now) ? "is-live" : "is-done")} data-curve={activity.agent_id} d={curve.path} />;
          })}
        </svg>
        {curves.map(({ activity, from, to }) => {
          const { pill } = handOverCurve(from, to);
          const text = `${names.agent(activity.delegated_by) ?? t("mission.anotherAgent")} → ${names.agent(activity.agent_id) ?? t("mission.agent")}`;
          return (
            <span key={activity.session_id} className="live-org__pill" style={{ left: pill.x, top: pill.y }}>
              <strong>{t("mission.org.adHoc")}</strong> {isLive(activity, now) ? text : t("mission.org.done", { text })}
            </span>
          );
        })}
        <div className="live-org__root" style={{ left: points.get(ROOT)!.x - NODE_LEFT, top: points.get(ROOT)!.y - NODE_TOP }}>
          {t("mission.org.you")}
        </div>
        {offChart.length ? (
          <div className="live-org__off" style={{ left: offLeft, top: offTop, width: OFF_WIDTH }}>
            <h3>{t("mission.org.offChart")}</h3>
            <p>{t("mission.org.offChartNote")}</p>
          </div>
        ) : null}
        {[...pruned.keys(), ...offChart].map((id) => {
          const point = points.get(id);
          if (!point) return null;
          return (
            <ChartNode
              key={id}
              agentId={id}
              seatTitle={pruned.get(id)?.title ?? ""}
              activity={states.get(id)}
              model={model}
              names={names}
              now={now}
              at={{ left: point.x - NODE_LEFT, top: point.y - NODE_TOP }}
              handedByBoss={lineState(id) === "lit" || lineState(id) === "fading"}
              onClick={() => setQueueOf((open) => (open === id ? null : id))}
            />
          );
        })}
        {queueOf && openQueue ? (
          <QueueBox
            agentId={queueOf}
            activity={states.get(queueOf)}
            model={model}
            names={names}
            now={now}
            at={openQueue.x + NODE_LEFT + QUEUE_BOX <= width ? { left: openQueue.x + NODE_LEFT + 8, top: openQueue.y - NODE_TOP } : { left: Math.max(0, openQueue.x - NODE_LEFT), top: openQueue.y + LINE_FROM }}
            onOpen={onOpen}
            onClose={() => setQueueOf(null)}
          />
        ) : null}
      </div>
      <ul className="live-org__legend" aria-label={t("mission.legend")}>
        <li className="live-org__legend-direct">{t("mission.legend.direct")}</li>
        <li className="live-org__legend-outside">{t("mission.legend.outside")}</li>
        <li className="live-org__legend-queue">{t("mission.legend.queue")}</li>
      </ul>
    </div>
  );
}

function ChartNode(props: {
  agentId: string;
  seatTitle: string;
  activity: Activity | undefined;
  model: ActivityModel;
  names: Names;
  now: number;
  at: { left: number; top: number };
  handedByBoss: boolean;
  onClick: () => void;
}) {
  const t = useTranslate();
  const { agentId, activity, model, names, now } = props;
  const name = names.agent(agentId) ?? t("mission.agent");
  const queue = model.queue.filter((entry) => entry.agent_id === agentId);
  const live = activity ? isLive(activity, now) : false;
  const tag = activity && !props.handedByBoss ? tagText(activity, t) : null;
  const elapsed = activity ? ` · ${live ? elapsedText(now - activity.state_started_at) : t("mission.ago", { time: elapsedText(now - activity.last_active) })}` : "";
  const oldest = queue.length ? Math.min(...queue.map((entry) => entry.since)) : 0;
  return (
    <ItemButton
      className={classes("live-node", live && "is-live", activity && !live && "is-finished")}
      style={props.at}
      data-agent={agentId}
      aria-label={t("mission.org.nodeLabel", { agent: name })}
      onClick={props.onClick}
    >
      {tag ? <span className="live-node__tag">{tag}</span> : null}
      <LiveAvatar agentId={agentId} name={name} gear={live && activity?.state === "tool"} />
      <span className="live-node__name">{name}</span>
      {props.seatTitle ? <span className="live-node__title">{props.seatTitle}</span> : null}
      <span className="live-node__status">
        {activity ? statusText(activity, now, t) : t("mission.state.idle")}
        {elapsed}
      </span>
      {activity ? <span className="live-node__where">{whereText(activity, names, t)}</span> : null}
      {queue.length ? (
        <span className="live-node__pods">
          {queue.slice(0, PODS).map((entry, index) => (
            <span key={`${entry.token}-${index}`} className={classes("live-node__pod", index === 0 && "is-next")} title={podTitle(entry, now, names, t)} />
          ))}
          {queue.length > PODS ? <span className="live-node__more">+{queue.length - PODS}</span> : null}
          <span className="live-node__waiting">{t("mission.org.waitingOldest", { count: queue.length, time: waitText(now - oldest) })}</span>
        </span>
      ) : null}
    </ItemButton>
  );
}

function QueueBox(props: {
  agentId: string;
  activity: Activity | undefined;
  model: ActivityModel;
  names: Names;
  now: number;
  at: { left: number; top: number };
  onOpen: (target: LiveTarget) => void;
  onClose: () => void;
}) {
  const t = useTranslate();
  const { agentId, activity, model, names, now } = props;
  const agent = names.agent(agentId) ?? t("mission.agent");
  const queue = model.queue.filter((entry) => entry.agent_id === agentId);
  const live = activity ? isLive(activity, now) : false;
  return (
    <div className="live-queue" style={{ ...props.at, width: QUEUE_BOX }} role="dialog" aria-label={t("mission.org.queueOf", { agent })} data-queue={agentId}>
      <header className="live-queue__header">
        <h3>{t("mission.org.queueOf", { agent })}</h3>
        <p>{t("mission.org.queueSub", { count: queue.length })}</p>
        <Button size="small" variant="quiet" onClick={props.onClose}>
          {t("mission.org.closeQueue")}
        </Button>
      </header>
      {live && activity ? (
        <Button size="small" variant="secondary" onClick={() => props.onOpen(activity)}>
          {t("mission.org.openWhere", { agent })}
        </Button>
      ) : null}
      {queue.length === 0 ? <p className="live-queue__empty">{t("mission.org.nothingWaiting")}</p> : null}
      <ol className="live-queue__rows">
        {queue.map((entry, index) => (
          <li key={`${entry.token}-${index}`}>
            <ItemButton
              className="live-queue__row"
              disabled={!entry.session_id}
              aria-label={t("mission.org.openConversation")}
              onClick={() => entry.session_id && props.onOpen({ kind: entry.kind, session_id: entry.session_id, channel_id: entry.channel_id, title: entry.title })}
            >
              {index === 0 ? <span className="live-queue__next">{t("mission.org.next")}</span> : null}
              <span>{podTitle(entry, now, names, t)}</span>
            </ItemButton>
          </li>
        ))}
      </ol>
      <p className="live-queue__foot">{live ? t("mission.org.runsInOrder", { agent }) : t("mission.org.free", { agent })}</p>
    </div>
  );
}
