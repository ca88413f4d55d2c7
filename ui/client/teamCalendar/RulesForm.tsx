import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Radio, Select } from "../kit";
import { browserTimeZone } from "../kit/timeZones";
import { HoursEditor } from "./HoursEditor";
import { servesCustomers, type CalendarPerson } from "./model";
import {
  aheadText,
  CHANGE_WINDOW_CHOICES,
  GAP_CHOICES,
  HORIZON_CHOICES,
  NOTICE_CHOICES,
  PER_CUSTOMER_CHOICES,
  withCurrent,
  zoneChoices,
  zoneName,
  type BookingRules,
} from "./rules";
import { joinList } from "../kit/format";

export interface RulesFormProps {
  person: CalendarPerson;
  rules: BookingRules;
  agentName: string;
  channel: { name: string } | null;
  /** The sentence of the last check or write, shown under the form. */
  problem: string | null;
  onChange: (rules: BookingRules) => void;
}

const NONE = "none";
const optional = (value: number | null) => (value === null ? NONE : String(value));
const fromOptional = (value: string) => (value === NONE ? null : Number(value));

/** One person's booking rules; every change goes out at once. */
export function RulesForm({ person, rules, agentName, channel, problem, onChange }: RulesFormProps) {
  const t = useTranslate();
  const { language } = useLocale();
  const change = (fields: Partial<BookingRules>) => onChange({ ...rules, ...fields });
  const customerCalendars = person.calendars.filter(servesCustomers);
  const bookInto = customerCalendars.find((calendar) => calendar.id === rules.bookable_calendar_id) ?? customerCalendars[0];
  const allShared = person.calendars.filter((calendar) => calendar.share !== "off").map((calendar) => calendar.name);
  const gapLabel = (minutes: number) => (minutes === 0 ? t("teamCalendar.noGap") : t("teamCalendar.minutes", { count: minutes }));
  const name = `rules-${person.signer}`;

  return (
    <section className="team-calendar-rules" aria-label={t("teamCalendar.rules.title", { person: person.name })}>
      <h4>{t("teamCalendar.rules.title", { person: person.name })}</h4>
      {bookInto ? (
        <p>{t("teamCalendar.rules.intro", { calendar: bookInto.name, person: person.name, agent: agentName, calendars: joinList(allShared, language) })}</p>
      ) : null}
      <div className="team-calendar-rules__fields">
        {customerCalendars.length > 1 ? (
          <Select label={t("teamCalendar.rules.bookableCalendar")} value={bookInto?.id ?? ""} onChange={(event) => change({ bookable_calendar_id: event.target.value })}>
            {customerCalendars.map((calendar) => (
              <option key={calendar.id} value={calendar.id}>
                {calendar.name}
              </option>
            ))}
          </Select>
        ) : null}
        <Select label={t("teamCalendar.rules.gap")} value={String(rules.gap_min)} onChange={(event) => change({ gap_min: Number(event.target.value) })}>
          {withCurrent(GAP_CHOICES, rules.gap_min).map((minutes) => (
            <option key={minutes} value={minutes}>
              {gapLabel(minutes)}
            </option>
          ))}
        </Select>
        <Select label={t("teamCalendar.rules.notice")} value={String(rules.min_notice_h)} onChange={(event) => change({ min_notice_h: Number(event.target.value) })}>
          {withCurrent(NOTICE_CHOICES, rules.min_notice_h).map((hours) => (
            <option key={hours} value={hours}>
              {hours === 0 ? t("teamCalendar.anyTime") : aheadText(hours, t)}
            </option>
          ))}
        </Select>
        <Select label={t("teamCalendar.rules.horizon")} value={String(rules.horizon_d)} onChange={(event) => change({ horizon_d: Number(event.target.value) })}>
          {withCurrent(HORIZON_CHOICES, rules.horizon_d).map((days) => (
            <option key={days} value={days}>
              {t("teamCalendar.daysAhead", { count: days })}
            </option>
          ))}
        </Select>
        <Select label={t("teamCalendar.rules.perCustomer")} value={optional(rules.per_customer)} onChange={(event) => change({ per_customer: fromOptional(event.target.value) })}>
          {withCurrent(PER_CUSTOMER_CHOICES, rules.per_customer).map((count) => (
            <option key={optional(count)} value={optional(count)}>
              {count === null ? t("teamCalendar.noLimit") : t("teamCalendar.upcoming", { count })}
            </option>
          ))}
        </Select>
        <Select
          label={t("teamCalendar.rules.changeWindow")}
          value={optional(rules.change_window_h)}
          onChange={(event) => change({ change_window_h: fromOptional(event.target.value) })}
        >
          {withCurrent(CHANGE_WINDOW_CHOICES, rules.change_window_h).map((hours) => (
            <option key={optional(hours)} value={optional(hours)}>
              {hours === null ? t("teamCalendar.window.never") : t("teamCalendar.window.before", { count: hours })}
            </option>
          ))}
        </Select>
        <Select label={t("teamCalendar.rules.timezone")} value={rules.timezone} onChange={(event) => change({ timezone: event.target.value })}>
          {zoneChoices(rules.timezone, browserTimeZone()).map((zone) => (
            <option key={zone} value={zone}>
              {t("teamCalendar.rules.timezoneOption", { zone: zoneName(zone, language) })}
            </option>
          ))}
        </Select>
      </div>
      <fieldset className="team-calendar-rules__hours">
        <legend>{t("teamCalendar.rules.hours")}</legend>
        <HoursEditor person={person.name} hours={rules.hours} onChange={(hours) => change({ hours })} />
      </fieldset>
      {channel ? (
        <fieldset className="team-calendar-rules__notify">
          <legend>{t("teamCalendar.rules.notify", { agent: agentName })}</legend>
          <Radio name={`${name}-notify`} checked={rules.notify} onCheckedChange={(checked) => checked && change({ notify: true })} label={t("teamCalendar.rules.notifyChannel", { channel: channel.name })} />
          <Radio name={`${name}-notify`} checked={!rules.notify} onCheckedChange={(checked) => checked && change({ notify: false })} label={t("teamCalendar.rules.notifyNone")} />
          <p className="team-calendar__hint">{t("teamCalendar.rules.notifyHint", { person: person.name, agent: agentName })}</p>
        </fieldset>
      ) : null}
      {problem ? (
        <p className="team-calendar__failure" role="alert">
          {problem}
        </p>
      ) : null}
    </section>
  );
}
