import { IDBFactory } from "fake-indexeddb";
import { describe, expect, test } from "vitest";
import {
  DEFAULT_NOTIFICATION_PREFS,
  loadNotificationPrefs,
  mergePrefs,
  saveNotificationPrefs,
  type NotificationPrefs,
} from "./notificationPrefs";

const defaults = DEFAULT_NOTIFICATION_PREFS;

describe("merging a stored record over the defaults", () => {
  test.each<[string, unknown, NotificationPrefs]>([
    ["no record", undefined, defaults],
    ["a corrupt record", "{not json", defaults],
    ["an array", [1, 2], defaults],
    [
      "a partial category keeps the category's other defaults",
      { categories: { scheduled: { sound: false } } },
      { ...defaults, categories: { ...defaults.categories, scheduled: { sound: false, vibrate: true, sticky: true } } },
    ],
    [
      "fields of the wrong type keep their defaults",
      { badgeEnabled: "no", quietStart: 7, masterMuted: true, categories: { chat: null } },
      { ...defaults, masterMuted: true },
    ],
  ])("%s", (_name, stored, merged) => {
    expect(mergePrefs(stored)).toEqual(merged);
  });
});

async function storeRaw(factory: IDBFactory, value: unknown): Promise<void> {
  await new Promise<void>((resolve, reject) => {
    const open = factory.open("ovra-notifications", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("prefs");
    open.onsuccess = () => {
      const transaction = open.result.transaction("prefs", "readwrite");
      transaction.objectStore("prefs").put(value, "singleton");
      transaction.oncomplete = () => {
        open.result.close();
        resolve();
      };
      transaction.onerror = () => reject(transaction.error);
    };
  });
}

describe("the preferences in IndexedDB", () => {
  test("an empty database gives the defaults, and a saved record reads back whole", async () => {
    const factory = new IDBFactory();
    expect(await loadNotificationPrefs(factory)).toEqual(defaults);
    const changed = { ...defaults, badgeEnabled: false, quietHoursEnabled: true };
    await saveNotificationPrefs(changed, factory);
    expect(await loadNotificationPrefs(factory)).toEqual(changed);
  });

  test("a record another version wrote with a partial category is merged", async () => {
    const factory = new IDBFactory();
    await storeRaw(factory, { badgeEnabled: false, categories: { chat: { sticky: true } } });
    const prefs = await loadNotificationPrefs(factory);
    expect(prefs.badgeEnabled).toBe(false);
    expect(prefs.categories.chat).toEqual({ sound: true, vibrate: true, sticky: true });
  });

  test("a corrupt record or a database that cannot open gives the defaults", async () => {
    const factory = new IDBFactory();
    await storeRaw(factory, 42);
    expect(await loadNotificationPrefs(factory)).toEqual(defaults);
    const refusing = { open: () => { throw new Error("denied"); } } as unknown as IDBFactory;
    expect(await loadNotificationPrefs(refusing)).toEqual(defaults);
  });
});
