import { useEffect, useState } from "react";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Checkbox, TextField } from "../kit";
import { DAY_KEYS, dayName, nextRange, showRange, sameEveryDay, sharedRange, type DayKey, type TimeRange, type WeekHours } from "./hours";

export interface HoursEditorProps {
  hours: WeekHours;
  /** Called with the whole week whenever a change is made (a time when its field is left). */
  onChange: (hours: WeekHours) => void;
  /** Names the fields apart when several people's forms are on the page. */
  person: string;
}

function copy(week: WeekHours): WeekHours {
  return Object.fromEntries(DAY_KEYS.map((day) => [day, week[day].map((range) => [range[0], range[1]] as TimeRange)])) as WeekHours;
}

/** The hours customers can book: one range for the bookable days, or ranges per day. */
export function HoursEditor({ hours, onChange, person }: HoursEditorProps) {
  const t = useTranslate();
  const { language } = useLocale();
  const shared = sharedRange(hours);
  const [perDay, setPerDay] = useState(shared === undefined);
  const [draft, setDraft] = useState<WeekHours>(() => copy(hours));
  const [confirming, setConfirming] = useState(false);
  const [simpleRange, setSimpleRange] = useState<TimeRange>(() => shared ?? ["09:00", "18:00"]);

  useEffect(() => {
    setDraft(copy(hours));
    const range = sharedRange(hours);
    if (range) setSimpleRange([range[0], range[1]]);
    if (range === undefined) setPerDay(true);
  }, [hours]);

  const commit = (week: WeekHours) => {
    setDraft(week);
    onChange(week);
  };

  if (!perDay) {
    const applyRange = (range: TimeRange) => {
      const week = copy(draft);
      for (const day of DAY_KEYS) if (week[day].length > 0) week[day] = [[range[0], range[1]]];
      commit(week);
    };
    return (
      <div className="team-calendar-hours">
        <div className="team-calendar-hours__days">
          {DAY_KEYS.map((day) => (
            <Checkbox
              key={day}
              aria-label={t("teamCalendar.rules.dayToggle", { day: dayName(day, "long", t) })}
              label={dayName(day, "short", t)}
              checked={draft[day].length > 0}
              onCheckedChange={(checked) => {
                const week = copy(draft);
                week[day] = checked ? [[simpleRange[0], simpleRange[1]]] : [];
                commit(week);
              }}
            />
          ))}
        </div>
        <div className="team-calendar-hours__range">
          <TextField
            label={t("teamCalendar.rules.fromLabel")}
            aria-label={`${person}: ${t("teamCalendar.rules.fromLabel")}`}
            inputMode="numeric"
            value={simpleRange[0]}
            onChange={(event) => setSimpleRange([event.target.value, simpleRange[1]])}
            onBlur={() => applyRange(simpleRange)}
          />
          <span>{t("teamCalendar.rules.to")}</span>
          <TextField
            label={t("teamCalendar.rules.toLabel")}
            aria-label={`${person}: ${t("teamCalendar.rules.toLabel")}`}
            inputMode="numeric"
            value={simpleRange[1]}
            onChange={(event) => setSimpleRange([simpleRange[0], event.target.value])}
            onBlur={() => applyRange(simpleRange)}
          />
        </div>
        <Button variant="quiet" onClick={() => setPerDay(true)}>
          {t("teamCalendar.rules.perDay")}
        </Button>
      </div>
    );
  }

  const setTime = (day: DayKey, index: number, part: 0 | 1, value: string) => {
    const week = copy(draft);
    week[day][index]![part] = value;
    setDraft(week);
  };
  const backToSimple = () => {
    if (sharedRange(draft) !== undefined) {
      setPerDay(false);
      return;
    }
    setConfirming(true);
  };
  const first = DAY_KEYS.map((day) => draft[day]).find((ranges) => ranges.length > 0)?.[0];

  return (
    <div className="team-calendar-hours team-calendar-hours--per-day">
      {DAY_KEYS.map((day) => {
        const long = dayName(day, "long", t);
        return (
          <div key={day} className="team-calendar-hours__day">
            <strong>{long}</strong>
            {draft[day].length === 0 ? <span className="team-calendar-hours__none">{t("teamCalendar.rules.notBookable")}</span> : null}
            {draft[day].map((range, index) => (
              <div key={index} className="team-calendar-hours__range">
                <TextField
                  aria-label={t("teamCalendar.rules.fromN", { day: long, n: index + 1 })}
                  inputMode="numeric"
                  value={range[0]}
                  onChange={(event) => setTime(day, index, 0, event.target.value)}
                  onBlur={() => commit(copy(draft))}
                />
                <span>{t("teamCalendar.rules.to")}</span>
                <TextField
                  aria-label={t("teamCalendar.rules.toN", { day: long, n: index + 1 })}
                  inputMode="numeric"
                  value={range[1]}
                  onChange={(event) => setTime(day, index, 1, event.target.value)}
                  onBlur={() => commit(copy(draft))}
                />
                <Button
                  variant="quiet"
                  onClick={() => {
                    const week = copy(draft);
                    week[day].splice(index, 1);
                    commit(week);
                  }}
                >
                  {t("teamCalendar.rules.removeHours")}
                </Button>
              </div>
            ))}
            <Button
              variant="quiet"
              aria-label={`${long}: ${t("teamCalendar.rules.addHours")}`}
              onClick={() => {
                const week = copy(draft);
                week[day].push(nextRange(week[day]));
                commit(week);
              }}
            >
              {t("teamCalendar.rules.addHours")}
            </Button>
          </div>
        );
      })}
      {confirming && first ? (
        <div className="team-calendar__confirm" role="group">
          <p>{t("teamCalendar.rules.sameEveryDayConfirm", { hours: showRange(first, language, t) })}</p>
          <Actions>
            <Button variant="secondary" onClick={() => setConfirming(false)}>
              {t("teamCalendar.common.cancel")}
            </Button>
            <Button
              variant="primary"
              onClick={() => {
                setConfirming(false);
                setPerDay(false);
                commit(sameEveryDay(draft));
              }}
            >
              {t("teamCalendar.rules.sameEveryDayYes")}
            </Button>
          </Actions>
        </div>
      ) : (
        <Button variant="quiet" onClick={backToSimple}>
          {t("teamCalendar.rules.sameEveryDay")}
        </Button>
      )}
    </div>
  );
}
