// The pieces the template screens share with the agent editor: the question field, the
// avatar picker, the estimate line, the routine lines with their "when" labels and week
// strip, and the one-step sign-in that connects what a template needs.
import { useId } from "react";
import { apiClient } from "../api/apiClient";
import { ConnectionFlow } from "../connect/ConnectionFlow";
import type { ConnectSurface, SignInProvider } from "../connect/pendingConnect";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Select, TextArea, TextField } from "../kit";
import { classes } from "../kit/classes";
import { WEEK, type Weekday } from "../kit/weekdays";
import { estimateLines, isHours, litDays, whenLabel, type Answer, type Estimate, type Question, type When } from "./templateRules";

export const AVATAR_PICTURES = ["🌿", "🦉", "☀️", "🌸", "🐝", "💬", "📅"] as const;

/** The week strip M T W T F S S, with the given days lit. */
export function WeekStrip({ days }: { days: readonly Weekday[] }) {
  const t = useTranslate();
  return (
    <span className="tpl-week" aria-hidden="true">
      {WEEK.map((day) => (
        <span key={day} className={classes("tpl-week__day", days.includes(day) && "is-lit")}>
          {t(`templates.week.${day}`)}
        </span>
      ))}
    </span>
  );
}

export interface RoutineLine {
  title: string;
  when: When;
  runs_per_month?: number;
}

/** A routine's lines: label and time, week strip, what it does, and how often it runs. */
export function RoutineLines({ lines, keepsWatch }: { lines: readonly RoutineLine[]; keepsWatch?: { every_minutes: number; days?: readonly Weekday[]; runs_per_month?: number } | null }) {
  const t = useTranslate();
  return (
    <ul className="tpl-routine">
      {lines.map((line, index) => (
        <li key={`${index}:${line.title}`} className="tpl-routine__line">
          <span className="tpl-routine__when">
            {whenLabel(line.when, t)}
            {line.when.at && line.when.kind !== "cron" ? ` · ${line.when.at}` : ""}
          </span>
          <WeekStrip days={litDays(line.when)} />
          <span className="tpl-routine__what">“{line.title}”</span>
          {line.runs_per_month ? <span className="tpl-routine__runs">{t("templates.routine.runs", { count: line.runs_per_month, runs: line.runs_per_month })}</span> : null}
        </li>
      ))}
      {keepsWatch ? (
        <li className="tpl-routine__line">
          <span className="tpl-routine__when">
            {t("templates.when.keepsWatch")}
            {keepsWatch.every_minutes ? ` · ${t("templates.when.every", { minutes: keepsWatch.every_minutes })}` : ""}
          </span>
          <WeekStrip days={keepsWatch.days && keepsWatch.days.length > 0 ? keepsWatch.days : WEEK} />
          {keepsWatch.runs_per_month ? <span className="tpl-routine__runs">{t("templates.routine.runs", { count: keepsWatch.runs_per_month, runs: keepsWatch.runs_per_month })}</span> : null}
        </li>
      ) : null}
    </ul>
  );
}

/** The estimate's sentences, with the note of where it is shown. */
export function EstimateLine({ estimate, where }: { estimate: Estimate | null; where?: "page" | "setup" }) {
  const t = useTranslate();
  if (!estimate) return null;
  return (
    <div className="tpl-estimate">
      {estimateLines(estimate, t).map((line) => (
        <p key={line}>{line}</p>
      ))}
      {where ? <p className="tpl-estimate__hint">{t(where === "page" ? "templates.cost.hintPage" : "templates.cost.hintSetup")}</p> : null}
    </div>
  );
}

/** How an avatar shows: the picture, a framed picture for a web address, else the initials. */
export function avatarFace(avatar: string, name: string): string {
  if (avatar.startsWith("http")) return "🖼️";
  if (avatar !== "") return avatar;
  const words = name.trim().split(/\s+/).filter(Boolean);
  return words.slice(0, 2).map((word) => Array.from(word)[0]!.toUpperCase()).join("") || "?";
}

/** Initials or one of the seven pictures; another value the agent has is kept and offered as it is. */
export function AvatarPicker({ value, name, onChange, disabled }: { value: string; name: string; onChange: (avatar: string) => void; disabled?: boolean }) {
  const t = useTranslate();
  const label = useId();
  const other = value !== "" && !(AVATAR_PICTURES as readonly string[]).includes(value);
  const choice = (avatar: string, face: string, aria: string) => (
    <Button
      key={avatar || "initials"}
      size="small"
      variant={value === avatar ? "primary" : "secondary"}
      active={value === avatar}
      aria-pressed={value === avatar}
      aria-label={aria}
      disabled={disabled}
      onClick={() => onChange(avatar)}
    >
      {face}
    </Button>
  );
  return (
    <div className="tpl-avatar" role="group" aria-labelledby={label}>
      <span id={label} className="tpl-avatar__label">{t("agentEditor.avatar.label")}</span>
      <div className="tpl-avatar__choices">
        {choice("", avatarFace("", name), t("agentEditor.avatar.initials"))}
        {AVATAR_PICTURES.map((picture) => choice(picture, picture, t("agentEditor.avatar.picture", { picture })))}
        {other ? choice(value, avatarFace(value, name), t("agentEditor.avatar.current")) : null}
      </div>
    </div>
  );
}

/** The seven day buttons, named Monday … Sunday. */
export function DayButtons({ days, onChange, disabled }: { days: readonly Weekday[]; onChange: (days: Weekday[]) => void; disabled?: boolean }) {
  const t = useTranslate();
  return (
    <div className="tpl-days" role="group">
      {WEEK.map((day) => {
        const on = days.includes(day);
        return (
          <Button
            key={day}
            size="small"
            variant={on ? "primary" : "secondary"}
            aria-pressed={on}
            aria-label={t(`templates.setup.dayName.${day}`)}
            disabled={disabled}
            onClick={() => onChange(on ? days.filter((other) => other !== day) : [...days, day].sort((a, b) => a - b))}
          >
            {t(`templates.week.${day}`)}
          </Button>
        );
      })}
    </div>
  );
}

/** One field per question, by its kind; the example is the placeholder. */
export function QuestionField({ question, answer, onChange, error, disabled }: { question: Question; answer: Answer | undefined; onChange: (answer: Answer) => void; error?: string | null; disabled?: boolean }) {
  const t = useTranslate();
  const label = `${question.label}${question.required ? " *" : ""}`;
  const hint = error || undefined;
  const common = { label, hint, invalid: Boolean(error), disabled, placeholder: question.example || undefined, "data-question": question.key };
  const textValue = typeof answer === "string" ? answer : "";
  switch (question.kind) {
    case "hours": {
      const hours = isHours(answer) ? answer : { days: [], start: "", end: "" };
      return (
        <fieldset className="tpl-question tpl-question--hours" data-question={question.key}>
          <legend>{label}</legend>
          <DayButtons days={hours.days} disabled={disabled} onChange={(days) => onChange({ ...hours, days })} />
          <div className="tpl-question__times">
            <TextField label={t("templates.setup.business.opens")} type="time" value={hours.start} disabled={disabled} onChange={(event) => onChange({ ...hours, start: event.target.value })} />
            <TextField label={t("templates.setup.business.closes")} type="time" value={hours.end} disabled={disabled} onChange={(event) => onChange({ ...hours, end: event.target.value })} />
          </div>
          {error ? <p className="tpl-error" role="alert">{error}</p> : null}
        </fieldset>
      );
    }
    case "choice":
      return (
        <Select {...common} value={textValue} onChange={(event) => onChange(event.target.value === "" ? null : event.target.value)}>
          <option value="">{t("templates.setup.business.pick")}</option>
          {question.choices.map((choice) => (
            <option key={choice} value={choice}>{choice}</option>
          ))}
        </Select>
      );
    case "list":
      return <TextArea {...common} hint={hint ?? t("templates.setup.business.listHint")} rows={3} value={textValue} onChange={(event) => onChange(event.target.value)} />;
    case "longtext":
      return <TextArea {...common} rows={4} value={textValue} onChange={(event) => onChange(event.target.value)} />;
    case "number":
      return <TextField {...common} inputMode="decimal" value={textValue} onChange={(event) => onChange(event.target.value)} />;
    default:
      return <TextField {...common} value={textValue} onChange={(event) => onChange(event.target.value)} />;
  }
}

const NEED_TOOLKITS: Record<string, { surface: ConnectSurface; google: string; microsoft: string }> = {
  mailbox: { surface: "mail", google: "gmail", microsoft: "outlook" },
  calendar: { surface: "calendar", google: "googlecalendar", microsoft: "outlook" },
  files: { surface: "files", google: "googledrive", microsoft: "one_drive" },
};

/** The kinds of need that a sign-in can connect. */
export function isConnectable(kind: string): boolean {
  return kind in NEED_TOOLKITS;
}

/** The toolkits whose active connection meets a need of this kind. */
export function toolkitsFor(kind: string): string[] {
  const toolkits = NEED_TOOLKITS[kind];
  return toolkits ? [toolkits.google, toolkits.microsoft] : [];
}

/** The buttons that start a sign-in for a need. */
export function ConnectButtons({ onConnect, disabled }: { onConnect: (provider: SignInProvider) => void; disabled?: boolean }) {
  const t = useTranslate();
  return (
    <span className="tpl-connect">
      <Button size="small" disabled={disabled} onClick={() => onConnect("google")}>{t("templates.setup.connect.google")}</Button>
      <Button size="small" disabled={disabled} onClick={() => onConnect("microsoft")}>{t("templates.setup.connect.microsoft")}</Button>
    </span>
  );
}

/** One sign-in step connecting what a need of this kind asks for. */
export function NeedConnection({ kind, label, provider, required, onDone, onCancel }: { kind: string; label: string; provider: SignInProvider; required: boolean; onDone: () => void; onCancel: () => void }) {
  const t = useTranslate();
  const toolkits = NEED_TOOLKITS[kind];
  if (!toolkits) return null;
  return (
    <ConnectionFlow
      provider={provider}
      steps={[{ toolkit: toolkits[provider], label, optional: !required }]}
      surface={toolkits.surface}
      start={(body) => apiClient.startConnection(body) as Promise<Record<string, unknown>>}
      check={(attempt) => apiClient.checkConnection(attempt) as Promise<Record<string, unknown>>}
      back={{ label: t("common.back"), onClick: onCancel }}
      onCancel={onCancel}
      onDone={onDone}
    />
  );
}
