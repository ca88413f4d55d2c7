// The person's notification preferences, kept in IndexedDB so they outlast the
// page. Reads never fail: no record, a damaged one or a refused database all give
// the defaults, with whatever valid fields a record has merged over them.
import { isPlainObject } from "../kit/isPlainObject";

export interface CategoryPrefs {
  sound: boolean;
  vibrate: boolean;
  sticky: boolean;
}

export interface NotificationPrefs {
  masterMuted: boolean;
  badgeEnabled: boolean;
  titleFlickerEnabled: boolean;
  quietHoursEnabled: boolean;
  quietStart: string;
  quietEnd: string;
  categories: { chat: CategoryPrefs; scheduled: CategoryPrefs };
}

export const DEFAULT_NOTIFICATION_PREFS: NotificationPrefs = {
  masterMuted: false,
  badgeEnabled: true,
  titleFlickerEnabled: true,
  quietHoursEnabled: false,
  quietStart: "22:00",
  quietEnd: "08:00",
  categories: {
    chat: { sound: true, vibrate: true, sticky: false },
    scheduled: { sound: true, vibrate: true, sticky: true },
  },
};

/** Raised by whoever saved new preferences, so every open screen reads them again. */
export const PREFS_CHANGED_EVENT = "ovra-notification-prefs-changed";

const DATABASE = "ovra-notifications";
const STORE = "prefs";
const RECORD_KEY = "singleton";

function pick<T>(value: unknown, fallback: T): T {
  return typeof value === typeof fallback ? (value as T) : fallback;
}

function mergeCategory(stored: unknown, fallback: CategoryPrefs): CategoryPrefs {
  if (!isPlainObject(stored)) return { ...fallback };
  return {
    sound: pick(stored.sound, fallback.sound),
    vibrate: pick(stored.vibrate, fallback.vibrate),
    sticky: pick(stored.sticky, fallback.sticky),
  };
}

/** A stored record over the defaults, field by field and each category field by field; a wrong type keeps the default. */
export function mergePrefs(stored: unknown): NotificationPrefs {
  const base = DEFAULT_NOTIFICATION_PREFS;
  if (!isPlainObject(stored)) return mergePrefs({});
  const categories = isPlainObject(stored.categories) ? stored.categories : {};
  return {
    masterMuted: pick(stored.masterMuted, base.masterMuted),
    badgeEnabled: pick(stored.badgeEnabled, base.badgeEnabled),
    titleFlickerEnabled: pick(stored.titleFlickerEnabled, base.titleFlickerEnabled),
    quietHoursEnabled: pick(stored.quietHoursEnabled, base.quietHoursEnabled),
    quietStart: pick(stored.quietStart, base.quietStart),
    quietEnd: pick(stored.quietEnd, base.quietEnd),
    categories: {
      chat: mergeCategory(categories.chat, base.categories.chat),
      scheduled: mergeCategory(categories.scheduled, base.categories.scheduled),
    },
  };
}

function openDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(DATABASE, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () => reject(new Error("blocked"));
  });
}

function inStore<T>(factory: IDBFactory, mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  return openDatabase(factory).then(
    (database) =>
      new Promise<T>((resolve, reject) => {
        const transaction = database.transaction(STORE, mode);
        const request = work(transaction.objectStore(STORE));
        transaction.oncomplete = () => {
          database.close();
          resolve(request.result);
        };
        transaction.onerror = transaction.onabort = () => {
          database.close();
          reject(transaction.error);
        };
      }),
  );
}

const defaultFactory = (): IDBFactory | undefined => (typeof indexedDB === "undefined" ? undefined : indexedDB);

export async function loadNotificationPrefs(factory = defaultFactory()): Promise<NotificationPrefs> {
  if (!factory) return mergePrefs(undefined);
  try {
    return mergePrefs(await inStore(factory, "readonly", (store) => store.get(RECORD_KEY)));
  } catch {
    return mergePrefs(undefined);
  }
}

/** Writes the whole record; the caller raises the change event once it is saved. */
export async function saveNotificationPrefs(prefs: NotificationPrefs, factory = defaultFactory()): Promise<void> {
  if (!factory) throw new Error("IndexedDB is not available");
  await inStore(factory, "readwrite", (store) => store.put(prefs, RECORD_KEY));
}
