import { useMemo, useState, type DragEvent } from "react";
import { ApiError } from "../api/errors";
import type { Agent } from "../api/types";
import { useTranslate } from "../i18n/useTranslate";
import { Button } from "../kit/Button";
import { classes } from "../kit/classes";
import { TextField } from "../kit/Field";
import { Select } from "../kit/Select";
import { LiveAvatar } from "./MissionView";
import { directReports, EDITOR_LAYOUT, elbowPath, EMPTY_CHART, isBelow, layoutChart, pruneChart, putUnder, removeSeat, ROOT, SEAT_TITLE_MAX, setSeatTitle, type OrgChart } from "./orgChart";
import type { OrgChartState } from "./useOrgChart";
import { ItemButton } from "../kit";

const NODE_LEFT = 80;
const NODE_TOP = 24;
const DRAGGED = "application/x-ovra-seat";

/** Why a save failed, for the person: the server's words, except for a gateway's. */
function saveError(error: unknown, fallback: string): string {
  if (error instanceof ApiError && error.status !== 502 && error.detail) return error.detail;
  return fallback;
}

/** Drawing the chart: drag seats onto who they report to, give them titles, save once. */
export function OrgChartEditor({ chart, agents, onDone }: { chart: OrgChartState; agents: readonly Agent[]; onDone: () => void }) {
  const t = useTranslate();
  const existing = useMemo(() => new Set(agents.map((agent) => agent.id)), [agents]);
  const [draft, setDraft] = useState<OrgChart>(() => pruneChart(chart.chart ?? EMPTY_CHART, existing));
  const [selected, setSelected] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [over, setOver] = useState<string | null>(null);
  const layout = layoutChart(draft, EDITOR_LAYOUT);
  const nameOf = (id: string | null) => (id === null ? t("mission.org.youName") : (agents.find((agent) => agent.id === id)?.name ?? t("mission.agent")));
  const tray = agents.filter((agent) => !draft.has(agent.id));
  const chosen = selected && draft.has(selected) ? selected : null;

  const apply = (next: OrgChart | null) => {
    if (next) setDraft(next);
  };
  const dragStart = (id: string) => (event: DragEvent) => {
    event.dataTransfer.setData(DRAGGED, id);
    event.dataTransfer.setData("text/plain", id);
    event.dataTransfer.effectAllowed = "move";
  };
  const draggedId = (event: DragEvent) => event.dataTransfer.getData(DRAGGED) || event.dataTransfer.getData("text/plain");
  const dropTarget = (key: string, accept: (id: string) => boolean, act: (id: string) => void) => ({
    onDragOver: (event: DragEvent) => {
      event.preventDefault();
      setOver(key);
    },
    onDragLeave: () => setOver((current) => (current === key ? null : current)),
    onDrop: (event: DragEvent) => {
      event.preventDefault();
      setOver(null);
      const id = draggedId(event);
      if (id && existing.has(id) && accept(id)) act(id);
    },
  });

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      await chart.save(draft);
      onDone();
    } catch (failure) {
      setError(saveError(failure, t("mission.edit.saveFailed")));
    } finally {
      setSaving(false);
    }
  };

  const root = layout.nodes.find((node) => node.id === ROOT)!;
  const bossOf = (id: string) => draft.get(id)?.reports_to ?? null;

  return (
    <div className="live-editor">
      <header className="live-editor__header">
        <h3>{t("mission.edit.title")}</h3>
        <p>{t("mission.edit.sub")}</p>
      </header>
      <div className="live-editor__body">
        <div className="live-editor__stage" style={{ width: layout.width, height: layout.height }}>
          <svg className="live-org__lines" width={layout.width} height={layout.height} aria-hidden="true">
            {layout.nodes
              .filter((node) => node.id !== ROOT)
              .map((node) => {
                const boss = layout.nodes.find((candidate) => candidate.id === (node.boss ?? ROOT))!;
                return <path key={node.id} className="live-org__line" d={elbowPath(boss.x, boss.y + NODE_TOP, node.x, node.y - NODE_TOP)} />;
              })}
          </svg>
          <div
            className={classes("live-editor__root", over === ROOT && "is-over")}
            style={{ left: root.x - NODE_LEFT, top: root.y - NODE_TOP }}
            data-seat="you"
            {...dropTarget(ROOT, (id) => !draft.has(id) || bossOf(id) !== null, (id) => apply(putUnder(draft, id, null)))}
          >
            {t("mission.edit.yourSeat")}
          </div>
          {layout.nodes
            .filter((node) => node.id !== ROOT)
            .map((node) => (
              <ItemButton
                key={node.id}
                draggable
                className={classes("live-editor__seat", chosen === node.id && "is-selected", over === node.id && "is-over")}
                style={{ left: node.x - NODE_LEFT, top: node.y - NODE_TOP }}
                data-seat={node.id}
                aria-label={t("mission.edit.cardLabel", { agent: nameOf(node.id) })}
                aria-pressed={chosen === node.id}
                onClick={() => setSelected((current) => (current === node.id ? null : node.id))}
                onDragStart={dragStart(node.id)}
                {...dropTarget(node.id, (id) => bossOf(id) !== node.id || !draft.has(id), (id) => apply(putUnder(draft, id, node.id)))}
              >
                <LiveAvatar agentId={node.id} name={nameOf(node.id)} />
                <span className="live-editor__seat-name">{nameOf(node.id)}</span>
                <span className="live-editor__seat-title">{draft.get(node.id)?.title || t("mission.edit.noTitle")}</span>
              </ItemButton>
            ))}
        </div>
        <aside className="live-editor__inspector">
          {chosen ? (
            <SeatInspector
              key={chosen}
              draft={draft}
              seat={chosen}
              agents={agents}
              nameOf={nameOf}
              onTitle={(title) => setDraft(setSeatTitle(draft, chosen, title))}
              onBoss={(boss) => apply(putUnder(draft, chosen, boss))}
              onRemove={() => {
                setDraft(removeSeat(draft, chosen));
                setSelected(null);
              }}
            />
          ) : (
            <p className="live-editor__help">{t("mission.edit.help")}</p>
          )}
        </aside>
      </div>
      <div
        className={classes("live-editor__tray", over === "tray" && "is-over")}
        data-tray="true"
        {...dropTarget("tray", (id) => draft.has(id), (id) => {
          setDraft(removeSeat(draft, id));
          if (selected === id) setSelected(null);
        })}
      >
        <h4>{t("mission.edit.tray")}</h4>
        <p className="live-editor__hint">
          {draft.size === 0 ? t("mission.edit.emptyHint") : tray.length === 0 ? t("mission.edit.allSeated") : t("mission.edit.trayHint", { name: nameOf(chosen) })}
        </p>
        <div className="live-editor__chips">
          {tray.map((agent) => (
            <ItemButton
              key={agent.id}
              draggable
              className="live-editor__chip"
              data-chip={agent.id}
              title={t("mission.edit.addUnder", { agent: agent.name, name: nameOf(chosen) })}
              onDragStart={dragStart(agent.id)}
              onClick={() => apply(putUnder(draft, agent.id, chosen))}
            >
              <LiveAvatar agentId={agent.id} name={agent.name} />
              {agent.name}
            </ItemButton>
          ))}
        </div>
      </div>
      {error ? (
        <p className="live-editor__error" role="alert">
          {error}
        </p>
      ) : null}
      <footer className="live-editor__actions">
        <Button variant="quiet" disabled={draft.size === 0 || saving} onClick={() => setDraft(EMPTY_CHART)}>
          {t("mission.edit.clear")}
        </Button>
        <Button variant="secondary" disabled={saving} onClick={onDone}>
          {t("common.cancel")}
        </Button>
        <Button variant="primary" busy={saving} disabled={saving} data-save-chart="true" onClick={() => void save()}>
          {saving ? t("mission.edit.saving") : t("mission.edit.save")}
        </Button>
      </footer>
    </div>
  );
}

function SeatInspector(props: {
  draft: OrgChart;
  seat: string;
  agents: readonly Agent[];
  nameOf: (id: string | null) => string;
  onTitle: (title: string) => void;
  onBoss: (boss: string | null) => void;
  onRemove: () => void;
}) {
  const t = useTranslate();
  const { draft, seat, nameOf } = props;
  const boss = draft.get(seat)?.reports_to ?? null;
  const reports = directReports(draft, seat);
  // "You" and every seat that is not the seat itself or below it.
  const choices = [...draft.keys()].filter((id) => id !== seat && !isBelow(draft, id, seat));
  return (
    <div className="live-editor__seat-form" data-inspect={seat}>
      <h4>{nameOf(seat)}</h4>
      <TextField
        label={t("mission.edit.seatTitle")}
        value={draft.get(seat)?.title ?? ""}
        maxLength={SEAT_TITLE_MAX}
        placeholder={t("mission.edit.seatTitleExample")}
        onChange={(event) => props.onTitle(event.currentTarget.value)}
      />
      <Select label={t("mission.edit.reportsTo")} value={boss ?? ""} onChange={(event) => props.onBoss(event.currentTarget.value || null)}>
        <option value="">{t("mission.edit.reportsToYou")}</option>
        {choices.map((id) => (
          <option key={id} value={id}>
            {nameOf(id)}
          </option>
        ))}
      </Select>
      <h5>{t("mission.edit.directReports")}</h5>
      {reports.length ? (
        <ul>
          {reports.map((id) => (
            <li key={id}>{nameOf(id)}</li>
          ))}
        </ul>
      ) : (
        <p>{t("mission.edit.noReports", { name: nameOf(seat) })}</p>
      )}
      <p className="live-editor__line-note">
        {boss === null ? t("mission.edit.lineNoteFromYou", { agent: nameOf(seat) }) : t("mission.edit.lineNote", { agent: nameOf(seat), boss: nameOf(boss) })}
      </p>
      <Button variant="danger" size="small" onClick={props.onRemove}>
        {t("mission.edit.remove")}
      </Button>
    </div>
  );
}
