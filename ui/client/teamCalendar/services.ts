// What customers can book: the services' checks, and what is sent.

export interface Service {
  id: string;
  name: string;
  duration_min: number;
  price: string | null;
  note?: string;
  /** Empty: everyone who takes bookings; otherwise one member's id. */
  offered_by: string;
  bookable: boolean;
}

export const MAX_SERVICES = 20;
export const NAME_LIMIT = 40;
export const PRICE_LIMIT = 40;
export const DURATION_CHOICES: readonly number[] = [15, 30, 45, 60, 75, 90, 120, 150, 180, 240];

/** A name as two services are compared: without accents, case or surrounding spaces. */
export function comparableName(name: string): string {
  return name.normalize("NFD").replace(/[\u0300-\u036f]/g, "").trim().toLocaleLowerCase();
}

/** What keeps the services from being saved, or null. */
export function checkServices(services: readonly Service[]): "needsName" | "duplicate" | null {
  if (services.some((service) => service.name.trim() === "")) return "needsName";
  const names = services.map((service) => comparableName(service.name));
  return new Set(names).size === names.length ? null : "duplicate";
}

/** The services as they are written: names and prices trimmed, an empty price as none. */
export function servicesToSend(services: readonly Service[]): Service[] {
  return services.map((service) => {
    const price = (service.price ?? "").trim();
    return { ...service, name: service.name.trim(), price: price === "" ? null : price };
  });
}

/**
 * The rows to show when the services are read again (another change reloaded the view):
 * what was read, except that rows the person changed and has not written yet keep their
 * changes, and rows they added and have not written yet stay, where they were.
 */
export function keepUnsaved(read: readonly Service[], shown: readonly Service[], unsaved: ReadonlySet<string>): Service[] {
  const mine = new Map(shown.filter((row) => unsaved.has(row.id)).map((row) => [row.id, row]));
  const rows = read.map((row) => mine.get(row.id) ?? row);
  const readIds = new Set(read.map((row) => row.id));
  shown.forEach((row, at) => {
    if (mine.has(row.id) && !readIds.has(row.id)) rows.splice(Math.min(at, rows.length), 0, row);
  });
  return rows;
}

/** Eight random hexadecimal digits. */
export function newServiceId(random: () => number = Math.random): string {
  return Array.from({ length: 8 }, () => Math.floor(random() * 16).toString(16)).join("");
}

export function newService(name: string, random?: () => number): Service {
  return { id: newServiceId(random), name, duration_min: 60, price: null, offered_by: "", bookable: true };
}

/** Services from a reply; rows without an id or a name's text are dropped. */
export function readServices(value: unknown): Service[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((raw): Service[] => {
    if (typeof raw !== "object" || raw === null) return [];
    const row = raw as Record<string, unknown>;
    if (typeof row.id !== "string" || typeof row.name !== "string") return [];
    const service: Service = {
      id: row.id,
      name: row.name,
      duration_min: typeof row.duration_min === "number" && row.duration_min > 0 ? row.duration_min : 60,
      price: typeof row.price === "string" ? row.price : null,
      offered_by: typeof row.offered_by === "string" ? row.offered_by : "",
      bookable: row.bookable !== false,
    };
    if (typeof row.note === "string") service.note = row.note;
    return [service];
  });
}

/** The lengths offered for a service, its own added in order when it is another. */
export function durationChoices(current: number): number[] {
  return DURATION_CHOICES.includes(current) ? [...DURATION_CHOICES] : [...DURATION_CHOICES, current].sort((a, b) => a - b);
}
