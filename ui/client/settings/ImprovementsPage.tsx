import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { byWeek, improvementType } from "./improvementWeeks";
import { Button } from "../kit";

type Entry = Record<string, unknown>;
const text = (value: unknown) => (typeof value === "string" ? value : value === undefined || value === null ? "" : String(value));

/** The skill library's activity (studio key "improvements"): what the reviewer changed, with a way back. */
export function ImprovementsPage() {
  const [entries, setEntries] = useState<Entry[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [selected, setSelected] = useState<string | null>(null);
  const [reverting, setReverting] = useState(false);
  const [revertFailed, setRevertFailed] = useState(false);
  // Loads and reverts each keep their own guard, so a revert does not void the load it starts.
  const beginLoad = useRequestGuard();
  const beginRevert = useRequestGuard();

  const load = useCallback(async () => {
    const current = beginLoad();
    try {
      const answer = await apiClient.listImprovements();
      if (!current()) return;
      setEntries(Array.isArray(answer?.proposals) ? answer.proposals.filter(isPlainObject) : []);
      setFailed(false);
    } catch {
      if (current()) setFailed(true);
    }
  }, [beginLoad]);
  useEffect(() => {
    void load();
  }, [load]);

  if (failed) return <p role="alert">Failed to load activity</p>;
  if (entries === null) return <p role="status">…</p>;
  if (entries.length === 0) {
    return (
      <div className="improvements-empty">
        <p>No skill activity yet.</p>
        <p className="settings-hint">The proactive skill reviewer runs after sessions end. Once it writes a skill, you'll see it here.</p>
      </div>
    );
  }

  const groups = byWeek(entries);
  const ordered = groups.flatMap((group) => group.entries);
  const current = ordered.find((entry) => text(entry.id) === selected) ?? ordered[0]!;
  const reverted = current.status === "reverted";
  const commit = text(current.commit);
  const decidedAt = typeof current.decided_at === "string" ? new Date(current.decided_at) : null;

  const revert = async () => {
    const still = beginRevert();
    setReverting(true);
    setRevertFailed(false);
    try {
      await apiClient.revertImprovement(text(current.id));
      await load();
    } catch {
      if (still()) setRevertFailed(true);
    } finally {
      if (still()) setReverting(false);
    }
  };

  return (
    <div className="improvements">
      <div className="improvements__list">
        {groups.map((group) => (
          <section key={group.week}>
            <h4>{group.week}</h4>
            <ul>
              {group.entries.map((entry) => (
                <li key={text(entry.id)}>
                  <Button aria-current={entry === current ? "true" : undefined} onClick={() => setSelected(text(entry.id))}>
                    <span className="settings-pill">{improvementType(entry.type)}</span>{" "}
                    <span className="settings-pill">{entry.status === "reverted" ? "reverted" : "applied"}</span> {text(entry.title)}{" "}
                    {`→ ${text(entry.target)}`}
                  </Button>
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
      <article className="improvements__detail">
        <p>
          {improvementType(current.type)} · {reverted ? "reverted" : "applied"} · {text(current.week)}
        </p>
        <h4>{text(current.title)}</h4>
        <p>{`Target skill: ${text(current.target)}`}</p>
        <p>{text(current.rationale)}</p>
        <p className="settings-hint">
          {text(current.decided_by) || "(unknown)"}
          {decidedAt !== null && !Number.isNaN(decidedAt.getTime()) ? ` · ${decidedAt.toLocaleString()}` : ""}
        </p>
        {commit !== "" && <code>{commit.slice(0, 12)}</code>}
        {!reverted && commit !== "" && (
          <Button disabled={reverting} onClick={() => void revert()}>
            {reverting ? "Reverting…" : "Revert"}
          </Button>
        )}
        {revertFailed && <p role="alert">Revert failed</p>}
      </article>
    </div>
  );
}
