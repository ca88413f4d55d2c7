import { useCallback, useEffect, useState } from "react";
import type { ApiClient } from "../api/apiClient";
import { ApiError } from "../api/errors";
import { useTranslate } from "../i18n/useTranslate";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { processState, type ProcessRow } from "./panelFormatters";
import type { PanelTarget } from "./panelTabs";
import { Button } from "../kit";
import { useVisiblePoll } from "../kit/useVisiblePoll";

export const PROCESS_POLL_MS = 10_000;
const OUTPUT_LINES = 200;

/** What the server said when it refused, else the error's own message. */
export const refusalText = (error: unknown) =>
  error instanceof ApiError && error.detail ? error.detail : error instanceof Error ? error.message : String(error);

const rowsFrom = (reply: unknown): ProcessRow[] =>
  Array.isArray(reply) ? reply.filter((row): row is ProcessRow => isPlainObject(row) && typeof row.process_id === "string") : [];

interface ProcessesTabProps {
  api: ApiClient;
  target: PanelTarget;
  shown: boolean;
  onList: (rows: ProcessRow[]) => void;
}

/**
 * The processes the conversation's agent started. They are listed while the panel is
 * open, whichever tab shows, because the tab itself appears only while there are any.
 */
export function ProcessesTab({ api, target, shown, onList }: ProcessesTabProps) {
  const t = useTranslate();
  const [rows, setRows] = useState<ProcessRow[]>([]);
  const scope = target.kind === "dm" ? { sessionId: target.sessionId } : target.kind === "unified" ? { agentId: target.agentId } : null;
  const scopeKey = JSON.stringify(scope);
  const begin = useRequestGuard(scopeKey);

  const load = useCallback(() => {
    const current = begin();
    if (!scope) return;
    api.listProcesses(scope).then(
      (reply) => {
        if (!current()) return;
        const list = rowsFrom(reply);
        setRows(list);
        onList(list);
      },
      () => undefined,
    );
    // The scope's text stands for the scope.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [api, scopeKey, begin, onList]);

  useEffect(() => {
    setRows([]);
    onList([]);
    load();
  }, [load, onList]);
  useVisiblePoll(load, PROCESS_POLL_MS);

  if (!shown) return null;
  if (rows.length === 0) return <p className="files__note">{t("panel.proc.none")}</p>;
  const now = Date.now();
  return (
    <ul className="processes" aria-label={t("panel.proc.list")}>
      {rows.map((row) => (
        <ProcessItem key={row.process_id} api={api} row={row} now={now} onStopped={load} />
      ))}
    </ul>
  );
}

function ProcessItem({ api, row, now, onStopped }: { api: ApiClient; row: ProcessRow; now: number; onStopped: () => void }) {
  const t = useTranslate();
  const [output, setOutput] = useState<string | null>(null);
  const [stopping, setStopping] = useState(false);
  const [stopError, setStopError] = useState<string | null>(null);
  const beginOutput = useRequestGuard(row.process_id);
  const beginStop = useRequestGuard(row.process_id);

  const toggleOutput = () => {
    const current = beginOutput();
    if (output !== null) return setOutput(null);
    setOutput(t("common.loading"));
    api.processOutput(row.process_id, OUTPUT_LINES).then(
      (reply) => current() && setOutput(isPlainObject(reply) && typeof reply.output === "string" ? reply.output : ""),
      (error: unknown) => current() && setOutput(refusalText(error)),
    );
  };
  const stop = () => {
    const current = beginStop();
    setStopping(true);
    setStopError(null);
    api.stopProcess(row.process_id).then(
      () => {
        if (!current()) return;
        setStopping(false);
        onStopped();
      },
      (error: unknown) => {
        if (!current()) return;
        setStopping(false);
        setStopError(refusalText(error));
      },
    );
  };

  return (
    <li className="processes__row" data-process={row.process_id} data-status={row.status ?? ""}>
      <div className="processes__summary">
        <code>{row.command}</code> · {row.kind === "serve" ? t("panel.proc.server") : t("panel.proc.run")} ·{" "}
        {row.where === "computer" ? t("panel.proc.computer") : t("panel.proc.container")} ·{" "}
        <span className="processes__state">{processState(row, now, t)}</span>
      </div>
      <div className="processes__actions">
        <Button className="processes__output-toggle" aria-expanded={output !== null} onClick={toggleOutput}>
          {output === null ? t("panel.proc.output") : t("panel.proc.hideOutput")}
        </Button>
        {row.status === "running" ? (
          <Button className="processes__stop" disabled={stopping} onClick={stop}>
            {stopping ? t("panel.proc.stopping") : t("common.stop")}
          </Button>
        ) : null}
      </div>
      {stopError ? (
        <p className="panel-notice is-error" role="alert">
          {stopError}
        </p>
      ) : null}
      {output !== null ? <pre className="processes__output">{output}</pre> : null}
    </li>
  );
}
