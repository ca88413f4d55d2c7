import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import type { SignInProvider } from "../connect/pendingConnect";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Switch, TextArea, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { parseTimeOfDay } from "../kit/timeOfDay";
import { normalizeDays, type Weekday } from "../kit/weekdays";
import { refusalDetail } from "../kit/serverMessage";
import { useRequestGuard } from "../kit/useRequestGuard";
import { ConnectButtons, DayButtons, EstimateLine, NeedConnection, WeekStrip } from "../templates/pieces";
import { litDays, readEstimate, readWhen, whenLabel, type Estimate, type When } from "../templates/templateRules";
import { routineEditBody, showsSchedule } from "./agentDraft";

export interface RoutineApi {
  getRoutine: (agentId: string) => Promise<unknown>;
  addRoutine: (agentId: string, body: Record<string, unknown>) => Promise<unknown>;
  patchRoutine: (agentId: string, item: string, body: Record<string, unknown>) => Promise<unknown>;
  deleteRoutine: (agentId: string, item: string) => Promise<unknown>;
  setKeepsWatch: (agentId: string, enabled: boolean) => Promise<unknown>;
}

interface Item {
  id: string;
  title: string;
  prompt: string;
  enabled: boolean;
  when: When;
  runs_per_month: number;
  paused_reason: string;
  time_override: boolean;
  template_at: string;
}

interface Routine {
  template: Item[];
  yours: Item[];
  keeps_watch: { enabled: boolean; every_minutes: number } | null;
  estimate: Estimate | null;
}

function readItem(raw: unknown): Item | null {
  if (!isPlainObject(raw) || typeof raw.id !== "string") return null;
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  return {
    id: raw.id,
    title: text(raw.title),
    prompt: text(raw.prompt),
    enabled: raw.enabled !== false,
    when: readWhen(raw.when),
    runs_per_month: typeof raw.runs_per_month === "number" ? raw.runs_per_month : 0,
    paused_reason: text(raw.paused_reason),
    time_override: raw.time_override === true,
    template_at: text(raw.template_at),
  };
}

function readRoutine(raw: unknown): Routine {
  const record = isPlainObject(raw) ? raw : {};
  const items = (value: unknown) => (Array.isArray(value) ? value.map(readItem).filter((item): item is Item => item !== null) : []);
  const watch = isPlainObject(record.keeps_watch) ? record.keeps_watch : null;
  return {
    template: items(record.template),
    yours: items(record.yours),
    keeps_watch: watch ? { enabled: watch.enabled === true, every_minutes: typeof watch.every_minutes === "number" ? watch.every_minutes : 0 } : null,
    estimate: readEstimate(record.estimate),
  };
}

const NEED_WORD: Record<string, string> = { mailbox: "templates.routine.needKind.mailbox", calendar: "templates.routine.needKind.calendar", files: "templates.routine.needKind.files" };

interface Form {
  item: Item | null;
  title: string;
  prompt: string;
  at: string;
  days: Weekday[];
}

export interface RoutineEditorProps {
  api?: RoutineApi;
  agentId: string;
  /** The agent's heartbeat, shown as the keeps-watch state until the routine says otherwise. */
  heartbeatOn: boolean;
  onKeepsWatch: (enabled: boolean) => void;
  /** An open add or edit form counts as an unsaved change. */
  onFormOpen: (open: boolean) => void;
}

/** What an agent does on its own: the template's items and its own, their times, switches and sign-ins. */
export function RoutineEditor({ api = apiClient as unknown as RoutineApi, agentId, heartbeatOn, onKeepsWatch, onFormOpen }: RoutineEditorProps) {
  const t = useTranslate();
  const [routine, setRoutine] = useState<Routine | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [refreshFailed, setRefreshFailed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const busyKeys = useRef(new Set<string>());
  const [form, setForm] = useState<Form | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  const [times, setTimes] = useState<Record<string, string>>({});
  const [badTime, setBadTime] = useState<string | null>(null);
  const [connecting, setConnecting] = useState<{ kind: string; provider: SignInProvider } | null>(null);
  const [offering, setOffering] = useState<string | null>(null);
  const begin = useRequestGuard();

  const load = useCallback(
    async (after: boolean) => {
      const current = begin();
      try {
        const answer = readRoutine(await api.getRoutine(agentId));
        if (!current()) return;
        setRoutine(answer);
        setLoadFailed(false);
        setRefreshFailed(false);
        setTimes({});
      } catch {
        if (!current()) return;
        if (after) setRefreshFailed(true);
        else setLoadFailed(true);
      }
    },
    [api, agentId, begin],
  );
  useEffect(() => void load(false), [load]);
  useEffect(() => onFormOpen(form !== null), [form !== null]);

  /** One write per key at a time; after it the routine is read again. */
  const write = async (key: string, run: () => Promise<unknown>, then?: (answer: unknown) => void) => {
    if (busyKeys.current.has(key)) return false;
    busyKeys.current.add(key);
    setBusy(new Set(busyKeys.current));
    setError(null);
    try {
      const answer = await run();
      then?.(answer);
      await load(true);
      return true;
    } catch (failure) {
      setError(refusalDetail(failure, t("templates.routine.failed")));
      return false;
    } finally {
      busyKeys.current.delete(key);
      setBusy(new Set(busyKeys.current));
    }
  };

  if (loadFailed) {
    return (
      <div className="agent-routine" role="alert">
        <p>{t("templates.routine.loadFailed")}</p>
        <Button onClick={() => void load(false)}>{t("templates.routine.retry")}</Button>
      </div>
    );
  }
  if (!routine) return <p>{t("common.loading")}</p>;
  if (connecting) {
    const done = () => {
      setConnecting(null);
      void load(true);
    };
    return <NeedConnection kind={connecting.kind} label={t(NEED_WORD[connecting.kind] ?? "templates.routine.needKind.other")} provider={connecting.provider} required onDone={done} onCancel={done} />;
  }

  const commitTime = (item: Item) => {
    const value = times[item.id];
    if (value === undefined || value === item.when.at) return;
    if (parseTimeOfDay(value, { twoDigitHours: true }) === null) {
      setBadTime(item.id);
      return;
    }
    setBadTime(null);
    void write(`time:${item.id}`, () => api.patchRoutine(agentId, item.id, { at: value }));
  };

  const row = (item: Item, own: boolean) => {
    const need = item.paused_reason.startsWith("needs:") ? item.paused_reason.slice(6) : null;
    return (
      <li key={item.id} className="agent-routine__item" data-routine={item.id}>
        <div className="agent-routine__head">
          <span className="tpl-routine__when">{whenLabel(item.when, t)}</span>
          <WeekStrip days={litDays(item.when)} />
          <Switch
            aria-label={t("templates.routine.switch", { title: item.title })}
            checked={item.enabled}
            disabled={busy.has(item.id)}
            onCheckedChange={(enabled) => void write(item.id, () => api.patchRoutine(agentId, item.id, { enabled }))}
          />
        </div>
        <strong>{item.title}</strong>
        {item.prompt ? <p>{item.prompt}</p> : null}
        {item.runs_per_month ? <p>{t("templates.routine.runs", { count: item.runs_per_month, runs: item.runs_per_month })}</p> : null}
        {!own || item.when.kind !== "once" ? (
          item.when.kind === "cron" ? null : (
            <TextField
              aria-label={t("templates.routine.time", { title: item.title })}
              value={times[item.id] ?? item.when.at}
              invalid={badTime === item.id}
              hint={badTime === item.id ? t("templates.routine.badTime") : undefined}
              disabled={busy.has(`time:${item.id}`)}
              onChange={(event) => setTimes({ ...times, [item.id]: event.target.value })}
              onBlur={() => commitTime(item)}
              onKeyDown={(event) => {
                if (event.key === "Enter") commitTime(item);
              }}
            />
          )
        ) : (
          <span>{item.when.at}</span>
        )}
        {item.time_override && item.template_at ? <p>{t("templates.routine.moved", { time: item.template_at })}</p> : null}
        {item.paused_reason === "off" ? <p>{t("templates.routine.offBy")}</p> : null}
        {need !== null ? (
          <div>
            <p>{t("templates.routine.waiting", { kind: t(NEED_WORD[need] ?? "templates.routine.needKind.other") })}</p>
            {NEED_WORD[need] ? (
              offering === item.id ? (
                <ConnectButtons onConnect={(provider) => setConnecting({ kind: need, provider })} />
              ) : (
                <Button size="small" onClick={() => setOffering(item.id)}>{t("templates.routine.connect")}</Button>
              )
            ) : null}
          </div>
        ) : null}
        {own ? (
          asking === item.id ? (
            <div role="group" aria-label={t("templates.routine.deleteAsk")}>
              <p>{t("templates.routine.deleteAsk")}</p>
              <Actions align="start">
                <Button variant="danger" disabled={busy.has(`del:${item.id}`)} onClick={() => void write(`del:${item.id}`, () => api.deleteRoutine(agentId, item.id)).then((done) => done && setAsking(null))}>
                  {t("templates.routine.deleteYes")}
                </Button>
                <Button onClick={() => setAsking(null)}>{t("templates.routine.deleteKeep")}</Button>
              </Actions>
            </div>
          ) : (
            <Actions align="start">
              <Button size="small" onClick={() => setForm({ item, title: item.title, prompt: item.prompt, at: item.when.at, days: normalizeDays(item.when.days ?? []) })}>
                {t("templates.routine.edit")}
              </Button>
              <Button size="small" variant="quiet" onClick={() => setAsking(item.id)}>{t("templates.routine.delete")}</Button>
            </Actions>
          )
        ) : null}
      </li>
    );
  };

  const watchShown = routine.keeps_watch !== null || routine.template.length === 0;
  const watchOn = routine.keeps_watch ? routine.keeps_watch.enabled : heartbeatOn;
  const formSchedule = form ? !form.item || showsSchedule(form.item.when) : false;
  const formValid = form !== null && form.title.trim() !== "" && form.prompt.trim() !== "" && (!formSchedule || parseTimeOfDay(form.at) !== null);
  const saveForm = async () => {
    if (!form || !formValid) return;
    const body = form.item
      ? routineEditBody(form.item.when, form)
      : { title: form.title.trim(), prompt: form.prompt.trim(), at: form.at, days: form.days.length > 0 ? [...form.days].sort((a, b) => a - b) : null };
    const done = await write("form", () => (form.item ? api.patchRoutine(agentId, form.item.id, body) : api.addRoutine(agentId, body)));
    if (done) setForm(null);
  };

  return (
    <div className="agent-routine">
      <p>{t("templates.routine.intro")}</p>
      <EstimateLine estimate={routine.estimate} />
      {error ? <p className="tpl-error" role="alert">{error}</p> : null}
      {refreshFailed ? (
        <p className="tpl-error" role="alert">
          {t("templates.routine.savedNoRefresh")} <Button size="small" onClick={() => void load(true)}>{t("templates.routine.retry")}</Button>
        </p>
      ) : null}
      {routine.template.length > 0 ? (
        <section>
          <h4>{t("templates.routine.fromTemplate")}</h4>
          <p>{t("templates.routine.hint")}</p>
          <ul>{routine.template.map((item) => row(item, false))}</ul>
        </section>
      ) : null}
      {watchShown ? (
        <div className="agent-routine__watch">
          <Switch
            label={`${t("templates.when.keepsWatch")}${routine.keeps_watch?.every_minutes ? ` · ${t("templates.when.every", { minutes: routine.keeps_watch.every_minutes })}` : ""}`}
            checked={watchOn}
            disabled={busy.has("watch")}
            onCheckedChange={(enabled) =>
              void write("watch", () => api.setKeepsWatch(agentId, enabled), (answer) => onKeepsWatch(isPlainObject(answer) && typeof answer.enabled === "boolean" ? answer.enabled : enabled))
            }
          />
        </div>
      ) : null}
      <section>
        <h4>{t("templates.routine.yours")}</h4>
        <ul>{routine.yours.map((item) => row(item, true))}</ul>
        {form ? (
          <div className="agent-routine__form" role="group" aria-label={form.item ? t("templates.routine.edit") : t("templates.routine.add")}>
            <TextField label={t("templates.routine.form.name")} value={form.title} onChange={(event) => setForm({ ...form, title: event.target.value })} />
            <TextArea label={t("templates.routine.form.prompt")} rows={3} value={form.prompt} onChange={(event) => setForm({ ...form, prompt: event.target.value })} />
            {formSchedule ? (
              <>
                <TextField label={t("templates.routine.form.at")} type="time" value={form.at} onChange={(event) => setForm({ ...form, at: event.target.value })} />
                <span>{t("templates.routine.form.days")}</span>
                <DayButtons days={form.days} onChange={(days) => setForm({ ...form, days })} />
              </>
            ) : null}
            <Actions align="start">
              <Button onClick={() => setForm(null)}>{t("common.cancel")}</Button>
              <Button variant="primary" disabled={!formValid || busy.has("form")} onClick={() => void saveForm()}>{t("templates.routine.form.save")}</Button>
            </Actions>
          </div>
        ) : (
          <Button onClick={() => setForm({ item: null, title: "", prompt: "", at: "09:00", days: [] })}>{t("templates.routine.add")}</Button>
        )}
      </section>
    </div>
  );
}
