// What the manager's settings let customers and the team do, in plain sentences.
import { joinList } from "../kit/format";
import type { Language, TranslateFunction } from "../i18n/types";
import { checkHours, hoursSummary } from "./hours";
import { servesCustomers, takesBookings, type CalendarPerson, type SharedCalendar } from "./model";
import { defaultRules, lengthText, spanText, zoneName } from "./rules";
import type { Service } from "./services";

export interface Preview {
  customerCan: string[];
  customerCannot: string[];
  teamCan: string[];
  teamCannot: string[];
}

/** "a or b", "a, b or c". */
export function orList(items: readonly string[], t: TranslateFunction): string {
  if (items.length <= 1) return items[0] ?? "";
  if (items.length === 2) return t("teamCalendar.list.orTwo", { a: items[0]!, b: items[1]! });
  return t("teamCalendar.list.orMore", { rest: items.slice(0, -1).join(", "), last: items[items.length - 1]! });
}

/** The services a person offers customers: bookable ones offered by everyone or by them. */
export function servicesOf(person: CalendarPerson, services: readonly Service[]): Service[] {
  return services.filter((service) => service.bookable && (service.offered_by === "" || service.offered_by === person.signer));
}

/** "Consultation (1 hour) and Follow-up (30 minutes)": services with their lengths. */
export function servicesText(services: readonly Pick<Service, "name" | "duration_min">[], language: Language, t: TranslateFunction): string {
  return joinList(
    services.map((service) => t("teamCalendar.preview.service", { service: service.name, length: lengthText(service.duration_min, t) })),
    language,
  );
}

const names = (calendars: readonly SharedCalendar[]) => calendars.map((calendar) => calendar.name);

export function buildPreview(
  people: readonly CalendarPerson[],
  services: readonly Service[],
  agent: string,
  serverZone: string | null,
  language: Language,
  t: TranslateFunction,
): Preview {
  const customerCan: string[] = [];
  const customerCannot: string[] = [];
  const followUps = new Set<string>();
  for (const person of people) {
    if (person.status !== "active" || !person.calendars.some(servesCustomers)) continue;
    const offered = servicesOf(person, services);
    const rules = person.rules ?? defaultRules(serverZone);
    if (offered.length === 0 || checkHours(rules.hours) !== null) continue;
    customerCan.push(
      t("teamCalendar.preview.customer.ask", {
        person: person.name,
        agent,
        services: servicesText(offered, language, t),
        hours: hoursSummary(rules.hours, language, t),
        zone: zoneName(rules.timezone, language),
        notice: spanText(rules.min_notice_h, t),
        horizon: t("teamCalendar.days", { count: rules.horizon_d }),
      }),
    );
    followUps.add(
      rules.per_customer === null ? t("teamCalendar.preview.customer.bookNoLimit") : t("teamCalendar.preview.customer.book", { count: rules.per_customer }),
    );
    followUps.add(
      rules.change_window_h === null
        ? t("teamCalendar.preview.customer.changeNever", { agent })
        : t("teamCalendar.preview.customer.change", { count: rules.change_window_h, agent }),
    );
    customerCannot.push(t("teamCalendar.preview.customer.cantChange", { person: person.name }));
    const others = person.calendars.filter((calendar) => calendar.share !== "off" && !servesCustomers(calendar));
    if (others.length > 0) customerCannot.push(t("teamCalendar.preview.customer.cantUse", { calendars: orList(names(others), t) }));
  }
  if (customerCan.length === 0) {
    customerCan.push(people.length === 0 ? t("teamCalendar.preview.nothingYet") : t("teamCalendar.preview.noCustomerCalendar"));
    customerCannot.length = 0;
  } else {
    customerCan.push(...followUps);
    customerCannot.unshift(t("teamCalendar.preview.customer.cantSee"));
  }

  const teamCan: string[] = [];
  const bookable = people.flatMap((person) => person.calendars.filter(takesBookings));
  if (bookable.length > 0) {
    teamCan.push(t("teamCalendar.preview.team.edit", { calendars: joinList(names(bookable), language) }));
    teamCan.push(t("teamCalendar.preview.team.change", { agent }));
  }
  for (const person of people) {
    const busy = person.calendars.filter((calendar) => calendar.share === "busy");
    if (busy.length > 0) teamCan.push(t("teamCalendar.preview.team.busy", { person: person.name, calendars: joinList(names(busy), language) }));
  }
  const readOnly = people.flatMap((person) => person.calendars.filter((calendar) => calendar.share === "shared" && calendar.read_only));
  if (readOnly.length > 0) teamCan.push(t("teamCalendar.preview.team.read", { calendars: joinList(names(readOnly), language) }));
  if (teamCan.length === 0) teamCan.push(t("teamCalendar.preview.nothingYet"));
  return { customerCan, customerCannot, teamCan, teamCannot: [t("teamCalendar.preview.team.cant")] };
}
