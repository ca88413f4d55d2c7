import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { SessionChangedError } from "../api/errors";
import { translateEn } from "../i18n/translate";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Select } from "../kit";
import { UnconfirmedChange } from "../kit/UnconfirmedChange";
import { readServer, readToolList, sameServer, shownName, type Tool, type ToolList, type ToolServer } from "./records";
import { acceptFooter, KINDS, kindLabel, markReason, offReasonText, partitionTools, recheckReason, sortingHeading, sourceText } from "./sortRules";
import { showsRawName, toolDisplayName } from "./toolNames";
import { useWriteGuard } from "./useWriteGuard";

export interface ToolSortingProps {
  server: ToolServer;
  /** Shown inside the setup: the heading points to the Tools tab and offers the next step. */
  inSetup?: boolean;
  /** A tool was sorted (or accepted); the page re-reads its server. */
  onSorted?: () => void;
  onNext?: () => void;
}

interface Written {
  tool: string;
  kind: string;
  sorted: boolean;
}

type Load = { state: "loading" } | { state: "failed" } | { state: "shown"; list: ToolList };

const OFF_SHOWN = 5;

function ToolName({ tool }: { tool: Tool }) {
  return (
    <span className={showsRawName(tool) ? "tool-sorting__name is-raw" : "tool-sorting__name"} title={tool.name}>
      {toolDisplayName(tool)}
    </span>
  );
}

/** Sorting a system's tools into kinds: what agents may read, change, or never take back. */
export function ToolSorting({ server, inSetup = false, onSorted, onNext }: ToolSortingProps) {
  const t = useTranslate();
  const system = shownName(server);
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const firstCounts = useRef<ToolList["counts"] | null>(null);
  const [writing, setWriting] = useState(false);
  const [unconfirmed, setUnconfirmed] = useState<Written[] | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [choices, setChoices] = useState<Record<string, string>>({});
  const [offOpen, setOffOpen] = useState(false);
  const [openGroups, setOpenGroups] = useState<Record<string, boolean>>({});
  const { beginWrite, beginRead } = useWriteGuard(server.id);

  const reload = useCallback(async () => {
    const current = beginRead();
    try {
      const list = readToolList(await apiClient.listMcpTools(server.id));
      if (!current()) return;
      firstCounts.current ??= list.counts;
      setLoad({ state: "shown", list });
    } catch (failure) {
      if (current() && !(failure instanceof SessionChangedError)) setLoad((shown) => (shown.state === "shown" ? shown : { state: "failed" }));
    }
  }, [beginRead, server.id]);

  useEffect(() => {
    setLoad({ state: "loading" });
    void reload();
  }, [reload]);

  const write = async (written: Written[], send: () => Promise<unknown>, after: (answer: unknown) => void, origin: HTMLElement | null) => {
    const current = beginWrite();
    setWriting(true);
    setRefusal(null);
    try {
      const answer = await send();
      if (!current()) return;
      after(answer);
    } catch (failure) {
      if (!current() || failure instanceof SessionChangedError) return;
      // A name that would address another endpoint is refused before anything is sent.
      if (failure instanceof TypeError) setRefusal(`${written.map((entry) => entry.tool).join(", ")}: ${failure.message}`);
      else setUnconfirmed(written);
    } finally {
      if (current()) setWriting(false);
      if (document.activeElement === document.body || document.activeElement === null) origin?.focus();
    }
  };

  const check = async (): Promise<boolean> => {
    const written = unconfirmed ?? [];
    const current = beginRead();
    const again = readServer(await apiClient.getMcpServer(server.id));
    if (!again || !sameServer(again, server) || again.header_credential_id !== server.header_credential_id) return false;
    const list = readToolList(await apiClient.listMcpTools(server.id));
    if (!current()) return false;
    const ok = written.every((entry) => {
      const found = list.tools.filter((tool) => tool.name === entry.tool);
      return found.length === 1 && found[0]!.off_reason === null && found[0]!.kind === entry.kind && found[0]!.sorted === entry.sorted;
    });
    if (ok) setLoad({ state: "shown", list });
    return ok;
  };

  if (load.state === "loading") return <p className="tool-sorting__state" role="status">{t("connect.sort.loading", { name: system })}</p>;
  if (load.state === "failed") {
    return (
      <div className="tool-sorting__state" role="alert">
        <p>{t("connect.sort.load", { name: system })}</p>
        <Button onClick={() => void reload()}>{t("connect.retry")}</Button>
      </div>
    );
  }
  const list = load.list;
  if (list.tools.length === 0) {
    return (
      <div className="tool-sorting__state">
        <p>{t("connect.sort.empty", { name: system })}</p>
        <Button onClick={() => void apiClient.refreshMcpServer(server.id).catch(() => undefined).then(reload)}>{t("connect.manage.refresh")}</Button>
      </div>
    );
  }

  const part = partitionTools(list.tools);
  const locked = writing || unconfirmed !== null;
  const choiceOf = (tool: Tool) => choices[tool.name] ?? tool.kind;
  const kindOptions = KINDS.map((kind) => (
    <option key={kind} value={kind}>
      {kindLabel(kind, t)}
    </option>
  ));

  const confirm = (tool: Tool, origin: HTMLElement | null) => {
    const kind = choiceOf(tool);
    void write(
      [{ tool: tool.name, kind, sorted: true }],
      () => apiClient.confirmMcpTool(server.id, tool.name, kind),
      () => {
        onSorted?.();
        void reload();
      },
      origin,
    );
  };
  const setKind = (tool: Tool, kind: string, origin: HTMLElement | null) => {
    void write(
      [{ tool: tool.name, kind, sorted: tool.sorted }],
      () => apiClient.setMcpToolKind(server.id, tool.name, kind),
      (answer) => {
        const row = readToolList({ tools: [answer] }).tools[0];
        const next = row && row.name === tool.name ? row : { ...tool, kind, source: "person" };
        setLoad({ state: "shown", list: { ...list, tools: list.tools.map((candidate) => (candidate.name === tool.name ? next : candidate)) } });
      },
      origin,
    );
  };
  const accept = (origin: HTMLElement | null) => {
    const names = part.unsortedSettled.map((tool) => tool.name);
    void write(
      part.unsortedSettled.map((tool) => ({ tool: tool.name, kind: tool.kind, sorted: true })),
      () => apiClient.acceptMcpTools(server.id, names),
      () => {
        onSorted?.();
        void reload();
      },
      origin,
    );
  };

  const pending = (tool: Tool, reason: string) => (
    <li key={tool.name} className="tool-sorting__pending">
      <ToolName tool={tool} />
      <p className="tool-sorting__reason">{reason}</p>
      {tool.flagged && tool.why ? <p className="tool-sorting__reason">{markReason(tool.why, system, tool.name, t, translateEn)}</p> : null}
      {tool.description ? <p className="tool-sorting__description">{tool.description}</p> : null}
      <Select
        aria-label={t("connect.sort.suggest", { tool: toolDisplayName(tool) })}
        value={choiceOf(tool)}
        disabled={locked}
        onChange={(event) => setChoices((current) => ({ ...current, [tool.name]: event.target.value }))}
      >
        {kindOptions}
      </Select>
      <Button aria-label={t("connect.sort.confirmName", { tool: toolDisplayName(tool) })} disabled={locked} onClick={(event) => confirm(tool, event.currentTarget)}>
        {t("connect.sort.confirm")}
      </Button>
    </li>
  );

  const groups = KINDS.map((kind) => ({ kind, tools: part.settled.filter((tool) => tool.kind === kind) })).filter(
    (group) => group.tools.length > 0 || (group.kind === "off" && list.all_sorted),
  );
  const meaning: Record<string, string> = {
    read: "connect.who.hint.read",
    change: "connect.who.hint.change",
    irreversible: "connect.who.hint.irreversible",
    off: "connect.sort.disabled",
  };

  return (
    <section className="tool-sorting" aria-busy={writing || undefined}>
      {sortingHeading(list, firstCounts.current ?? list.counts, system, inSetup, t).map((sentence) => (
        <p key={sentence} className="tool-sorting__lead">
          {sentence}
        </p>
      ))}
      {unconfirmed ? (
        <div className="tool-sorting__unconfirmed" role="alert">
          <p>{t("connect.sort.failed")}</p>
          <ul>
            {unconfirmed.map((entry) => (
              <li key={entry.tool}>
                {toolDisplayName({ name: entry.tool, title: null })} · {kindLabel(entry.kind, t)}
                {entry.sorted ? ` · ${t("connect.sort.confirm")}` : ""}
              </li>
            ))}
          </ul>
          <UnconfirmedChange check={check} onConfirmed={() => setUnconfirmed(null)} />
        </div>
      ) : null}
      {refusal ? (
        <p className="tool-sorting__refusal" role="alert">
          {refusal}
        </p>
      ) : null}

      {part.recheck.length > 0 ? (
        <section className="tool-sorting__section">
          <h3>{t("connect.sort.recheck")}</h3>
          <ul>{part.recheck.map((tool) => pending(tool, recheckReason(tool, system, t)))}</ul>
        </section>
      ) : null}

      {part.marked.length > 0 ? (
        <section className="tool-sorting__section">
          <h3>{t("connect.sort.marked", { count: part.marked.length })}</h3>
          <ul>{part.marked.map((tool) => pending(tool, sourceText(tool.source, system, t)))}</ul>
        </section>
      ) : null}

      {part.off.length > 0 ? (
        <section className="tool-sorting__section tool-sorting__off">
          <h3>{t("connect.sort.off")}</h3>
          <p>
            {t("connect.sort.unavailable")} · {part.off.length}
          </p>
          <ul>
            {(offOpen ? part.off : part.off.slice(0, OFF_SHOWN)).map((tool) => (
              <li key={tool.name}>
                <ToolName tool={tool} /> <span className="tool-sorting__reason">{offReasonText(tool.off_reason!, t)}</span>
              </li>
            ))}
          </ul>
          {!offOpen && part.off.length > OFF_SHOWN ? (
            <Button variant="quiet" onClick={() => setOffOpen(true)}>
              {t("connect.sort.more", { count: part.off.length - OFF_SHOWN })}
            </Button>
          ) : null}
        </section>
      ) : null}

      {groups.map(({ kind, tools }) => {
        const collapsed = part.overLimits && !openGroups[kind];
        return (
          <section key={kind} className="tool-sorting__group" data-kind={kind}>
            <h3>
              {kindLabel(kind, t)} <span className="tool-sorting__count">{tools.length}</span>
            </h3>
            <p className="tool-sorting__meaning">{t(meaning[kind]!)}</p>
            {collapsed ? (
              <Button variant="quiet" onClick={() => setOpenGroups((open) => ({ ...open, [kind]: true }))}>
                {t("connect.sort.show", { count: tools.length })}
              </Button>
            ) : (
              <ul>
                {tools.map((tool) => (
                  <li key={tool.name} className="tool-sorting__tool">
                    <ToolName tool={tool} />
                    <span className="tool-sorting__source">{sourceText(tool.source, system, t)}</span>
                    <Select
                      aria-label={t("connect.sort.suggest", { tool: toolDisplayName(tool) })}
                      value={tool.kind}
                      disabled={locked}
                      onChange={(event) => setKind(tool, event.target.value, event.currentTarget)}
                    >
                      {kindOptions}
                    </Select>
                  </li>
                ))}
              </ul>
            )}
          </section>
        );
      })}

      {part.unsortedSettled.length > 0 ? (
        <footer className="tool-sorting__footer">
          <p>{acceptFooter(part, t)}</p>
          <Button variant="primary" disabled={locked} onClick={(event) => accept(event.currentTarget)}>
            {t("connect.sort.accept", { count: part.unsortedSettled.length })}
          </Button>
        </footer>
      ) : inSetup && list.all_sorted ? (
        <footer className="tool-sorting__footer">
          <Button variant="primary" onClick={onNext}>
            {t("connect.sort.next")}
          </Button>
        </footer>
      ) : null}
    </section>
  );
}
