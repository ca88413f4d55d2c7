import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { describe, expect, test } from "vitest";
import { webCatalogInventory } from "../../testing/catalogInventory";
import type { MessageCatalog, MessageEntry } from "../../client/i18n/types";
import { webCatalogs } from "../../client/i18n/webCatalogs";
import { desktopMessages } from "./desktopMessages";
import { desktopCatalogInventory } from "../../testing/desktopInventory";

// Namespaces whose texts are not written yet. Whoever writes one removes it
// from this list; the check then holds it to the full inventory.
const NOT_WRITTEN_YET: string[] = [
];

interface Inventory {
  keys: Set<string>;
  plural: Set<string>;
}

function expand(raw: Record<string, { keys: string; plural: string }>): Map<string, Inventory> {
  const words = (text: string) => text.split(" ").filter(Boolean);
  return new Map(
    Object.entries(raw).map(([namespace, { keys, plural }]) => [
      namespace,
      {
        keys: new Set(words(keys).map((key) => `${namespace}.${key}`)),
        plural: new Set(words(plural).map((key) => `${namespace}.${key}`)),
      },
    ]),
  );
}

const inventory = new Map([...expand(webCatalogInventory), ...expand(desktopCatalogInventory)]);

const catalogs: { name: string; en: MessageCatalog; es: MessageCatalog }[] = [
  { name: "web", ...webCatalogs },
  { name: "desktop", ...desktopMessages },
];

/** The inventory namespace a key belongs to: the longest one that prefixes it. */
function namespaceOf(key: string): string | undefined {
  const parts = key.split(".");
  for (let length = parts.length - 1; length > 0; length -= 1) {
    const candidate = parts.slice(0, length).join(".");
    if (inventory.has(candidate)) return candidate;
  }
  return undefined;
}

function placeholders(entry: MessageEntry): string[] {
  const texts = typeof entry === "string" ? [entry] : [entry.one, entry.other];
  const names = new Set(texts.flatMap((text) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]!)));
  return [...names].sort();
}

describe.each(catalogs)("the $name catalogs", ({ en, es }) => {
  test("hold the same keys in both languages", () => {
    expect(Object.keys(es).sort()).toEqual(Object.keys(en).sort());
  });

  test("give every entry a text in both languages", () => {
    const texts = (entry: MessageEntry) => (typeof entry === "string" ? [entry] : [entry.one, entry.other]);
    const blank = [
      ...Object.entries(en).map(([key, entry]) => ["en", key, entry] as const),
      ...Object.entries(es).map(([key, entry]) => ["es", key, entry] as const),
    ]
      .filter(([, , entry]) => texts(entry).some((text) => text.trim() === ""))
      .map(([language, key]) => `${language}: ${key}`);
    expect(blank).toEqual([]);
  });

  test("use the same placeholder names in both languages", () => {
    const differing = Object.keys(en).filter(
      (key) => es[key] !== undefined && placeholders(en[key]!).join() !== placeholders(es[key]!).join(),
    );
    expect(differing).toEqual([]);
  });

  test("hold only keys of known namespaces, none of them still marked as not written", () => {
    const stray = Object.keys(en).filter((key) => {
      const namespace = namespaceOf(key);
      return namespace === undefined || NOT_WRITTEN_YET.includes(namespace);
    });
    expect(stray).toEqual([]);
  });

  test("hold every key of each namespace they have, with exactly its plural pairs", () => {
    const present = new Set(Object.keys(en).map(namespaceOf));
    for (const namespace of present) {
      const expected = inventory.get(namespace!)!;
      const keys = Object.keys(en).filter((key) => namespaceOf(key) === namespace);
      expect(new Set(keys), namespace).toEqual(expected.keys);
      for (const catalog of [en, es]) {
        const pairs = keys.filter((key) => typeof catalog[key] === "object");
        expect(new Set(pairs), `${namespace} plural pairs`).toEqual(expected.plural);
      }
    }
  });
});

test("the desktop and web catalogs share no key", () => {
  const shared = Object.keys(desktopMessages.en).filter((key) => key in webCatalogs.en);
  expect(shared).toEqual([]);
});

test("every namespace is either written or listed as not written yet", () => {
  const written = new Set([...Object.keys(webCatalogs.en), ...Object.keys(desktopMessages.en)].map(namespaceOf));
  const missing = [...inventory.keys()].filter((namespace) => !written.has(namespace) && !NOT_WRITTEN_YET.includes(namespace));
  expect(missing).toEqual([]);
  expect(NOT_WRITTEN_YET.filter((namespace) => !inventory.has(namespace))).toEqual([]);
});

test("the inventory counts what the catalogs must hold", () => {
  const count = (prefix: (namespace: string) => boolean, part: "keys" | "plural") =>
    [...inventory].filter(([namespace]) => prefix(namespace)).reduce((sum, [, entry]) => sum + entry[part].size, 0);
  const isDesktop = (namespace: string) => namespace.startsWith("desktop.");
  expect(count((n) => !isDesktop(n), "keys")).toBe(2469);
  expect(count((n) => !isDesktop(n), "plural")).toBe(68);
  expect(count(isDesktop, "keys")).toBe(305);
  expect(count(isDesktop, "plural")).toBe(4);
});

// The agent's own operations whose names happen to start with a catalog namespace:
// the desktop layer sends them by name, and they are no message keys.
const AGENT_OPERATIONS = new Set(["conversation.open", "conversation.list", "conversation.latest"]);

// The server's error codes that happen to start with a catalog namespace: the client
// compares them with a refusal's code, and they are no message keys.
const SERVER_CODES = new Set(["templates.bad_version", "templates.name_taken", "teams.invite.already_pending"]);

// Key literals in the sources: quoted text that starts with an inventory
// namespace and continues with dotted segments. Event names such as
// "desktop.close_held" do not start with a namespace, so they are not keys.
function keyLiterals(text: string): string[] {
  return [...text.matchAll(/(["'`])([A-Za-z][A-Za-z0-9_\-]*(?:\.[A-Za-z0-9_\-]+)+)\1/g)]
    .map((match) => match[2]!)
    .filter((literal) => namespaceOf(literal) !== undefined && !AGENT_OPERATIONS.has(literal) && !SERVER_CODES.has(literal));
}

const uiRoot = resolve(__dirname, "../..");

// The catalogs' own files name their keys relative to their namespace (the
// conversation namespace holds "whatsapp.sent", which is no whatsapp key), and
// the tests above already hold them to the inventory, so the scan passes them over.
function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) return /[\\/]i18n[\\/]messages$/.test(full) ? [] : sources(full);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.(ts|tsx)$/.test(name) ? [full] : [];
  });
}

test("every key literal in the front end's code names a key that exists", () => {
  const known = (key: string) =>
    key in webCatalogs.en ||
    key in desktopMessages.en ||
    (NOT_WRITTEN_YET.includes(namespaceOf(key)!) && inventory.get(namespaceOf(key)!)!.keys.has(key));
  const unknown = [join(uiRoot, "client"), join(uiRoot, "desktop")]
    .flatMap(sources)
    .flatMap((file) => keyLiterals(readFileSync(file, "utf8")).map((key) => `${relative(uiRoot, file)}: ${key}`))
    .filter((entry) => !known(entry.slice(entry.lastIndexOf(" ") + 1)));
  expect(unknown).toEqual([]);
});

test("the key scan finds keys and passes over other dotted text", () => {
  const sample = `t("desktop.connection.lost"); t('common.nope'); on("desktop.close_held"); x = \`shell.nav.inbox\`; file = "x.json";`;
  expect(keyLiterals(sample)).toEqual(["desktop.connection.lost", "common.nope", "shell.nav.inbox"]);
});
