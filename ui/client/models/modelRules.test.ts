import { afterEach, describe, expect, test, vi } from "vitest";
import {
  aliasGroups,
  aliasHeader,
  aliasWarning,
  countdownText,
  FormError,
  isEdgeNode,
  nodeSeen,
  parseModelNames,
  providerBody,
  type Alias,
  type Provider,
  type ProviderForm,
} from "./modelRules";
import { LatestCheck, newRule } from "./voiceRules";

const form = (changes: Partial<ProviderForm> = {}): ProviderForm => ({
  name: " Lab ",
  base_url: "https://lab.example.org/v1",
  credential_name: "lab-key",
  models: "a, b",
  max_tokens: "",
  priority: "",
  thinking_dialect: "",
  thinking_dialects: {},
  media: {},
  shared: false,
  ...changes,
});

describe("the provider form", () => {
  test.each([
    ["a, ,b ,, c ", ["a", "b", "c"]],
    [" ,", []],
    ["qwen3:32b,llama", ["qwen3:32b", "llama"]],
  ])("models %j are %j", (text, names) => expect(parseModelNames(text)).toEqual(names));

  test("a save keeps the settings only of models still listed, and fills the defaults", () => {
    const body = providerBody(
      form({ models: " a,, c ", thinking_dialects: { a: "openai", b: "vllm" }, media: { b: ["image"], c: ["video"] } }),
      false,
      true,
    );
    expect(body).toEqual({
      base_url: "https://lab.example.org/v1",
      credential_name: "lab-key",
      models: ["a", "c"],
      max_tokens: 128000,
      priority: 100,
      thinking_dialect: "",
      thinking_dialects: { a: "openai" },
      media: { c: ["video"] },
    });
  });

  test("a new provider is named and shared only when an administrator chose it", () => {
    expect(providerBody(form({ shared: true }), true, true)).toMatchObject({ name: "Lab", shared: true });
    expect(providerBody(form({ shared: true }), true, false)).not.toHaveProperty("shared");
  });

  test.each([
    ["0", "Max Tokens must be a whole number above 0"],
    ["-5", "Max Tokens must be a whole number above 0"],
    ["1.5", "Max Tokens must be a whole number above 0"],
    ["12k", "Max Tokens must be a whole number above 0"],
  ])("max tokens %j are refused", (typed, message) => {
    expect(() => providerBody(form({ max_tokens: typed }), false, false)).toThrow(new FormError(message));
  });

  test("priority likewise, while a whole number is taken as typed", () => {
    expect(() => providerBody(form({ priority: "0" }), false, false)).toThrow("Priority must be a whole number above 0");
    expect(providerBody(form({ priority: " 50 ", max_tokens: "4096" }), false, false)).toMatchObject({ priority: 50, max_tokens: 4096 });
  });
});

describe("alias order", () => {
  const providers: Provider[] = [
    { id: "p-c", name: "C", models: [], priority: 100 },
    { id: "p-x", name: "B", models: [], priority: 100, is_default: true },
    { id: "p-a", name: "A", models: [], priority: 50, node_id: "node-attic" },
    { id: "p-z", name: "Z", models: [] },
  ];
  const aliases: Alias[] = [
    { canonical: "fast", provider_id: "p-c", provider_model: "c-fast" },
    { canonical: "fast", provider_id: "p-x", provider_model: "fast" },
    { canonical: "fast", provider_id: "p-a", provider_model: "a-fast" },
    { canonical: "coder", provider_id: "p-z", provider_model: "z-coder" },
  ];
  const rows = (offlineIds: string[]) =>
    aliasGroups(aliases, providers, (provider) => offlineIds.includes(provider?.id ?? "")).map((group) => [
      group.canonical,
      group.rows.map((row) => [row.alias.provider_id, row.position]),
    ]);

  test.each([
    ["all online", [], [["coder", [["p-z", 1]]], ["fast", [["p-a", 1], ["p-x", 2], ["p-c", 3]]]]],
    ["the first offline", ["p-a"], [["coder", [["p-z", 1]]], ["fast", [["p-a", null], ["p-x", 1], ["p-c", 2]]]]],
  ])("%s", (_name, offline, expected) => expect(rows(offline)).toEqual(expected));

  test("the header counts names and federated names", () => {
    expect(aliasHeader(aliasGroups(aliases, providers, () => false))).toBe("2 names · 1 federated");
    expect(aliasHeader(aliasGroups(aliases.slice(3), providers, () => false))).toBe("1 name");
  });

  test.each([
    ["fast", "p-x", "fast already points somewhere on B — adding will replace that mapping."],
    ["coder", "p-a", "coder exists on Z — this adds a failover target to it."],
    ["new", "p-a", null],
  ])("adding %s on %s warns %j", (canonical, provider, warning) => {
    expect(aliasWarning(canonical, provider, aliases, providers)).toBe(warning);
  });
});

describe("nodes", () => {
  test.each([
    [{ kind: "edge" }, true],
    [{ base_url: "edge://desk" }, true],
    [{ capabilities: ["llm", "surface"] }, true],
    [{ capabilities: ["computer"] }, true],
    [{ kind: "ollama", base_url: "http://10.0.0.5:11434", capabilities: ["llm"] }, false],
  ])("%j is an edge node: %s", (fields, edge) => expect(isEdgeNode({ id: "n", name: "n", ...fields })).toBe(edge));

  test.each([
    [{ online: true, last_seen: 0 }, "online"],
    [{ last_seen: 1000 - 59 }, "seen 59s ago"],
    [{ last_seen: 1000 - 60 * 5 - 59 }, "seen 5m ago"],
    [{ last_seen: 1000 - 3600 * 2 - 10 }, "seen 2h ago"],
    [{}, "never"],
  ])("%j reads %s", (fields, text) => expect(nodeSeen({ id: "n", name: "n", ...fields }, 1000 + 0.5)).toBe(text));
});

describe("pairing countdown", () => {
  test.each([
    [75, "1:15"],
    [600, "10:00"],
    [9, "0:09"],
    [-3, "0:00"],
  ])("%s seconds read %s", (seconds, text) => expect(countdownText(seconds)).toBe(text));
});

describe("voice rules", () => {
  afterEach(() => vi.useRealTimers());

  test("a new rule takes the first voice without one, else anyone else", () => {
    expect(newRule([{ who: "p1", ignore: true }], ["p1", "p2"])).toEqual({ who: "p2", ignore: true });
    expect(newRule([{ who: "p1", ignore: true }], ["p1"])).toEqual({ who: "unknown", ignore: true });
  });

  test("two edits within 200 ms send one check, and an older answer after a newer edit is ignored", async () => {
    vi.useFakeTimers();
    const answers: ((value: string) => void)[] = [];
    const sent: string[] = [];
    const applied: (string | null)[] = [];
    const busy: boolean[] = [];
    const check = new LatestCheck<string, string>(
      (rules) => {
        sent.push(rules);
        return new Promise((resolve) => answers.push(resolve));
      },
      (result) => applied.push(result),
      (now) => busy.push(now),
    );
    check.change("one");
    await vi.advanceTimersByTimeAsync(150);
    check.change("two");
    await vi.advanceTimersByTimeAsync(199);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toEqual(["two"]);

    check.change("three");
    await vi.advanceTimersByTimeAsync(200);
    expect(sent).toEqual(["two", "three"]);
    answers[0]!("answer to two");
    await vi.advanceTimersByTimeAsync(0);
    expect(applied).toEqual([]);
    expect(busy.at(-1)).toBe(true);
    answers[1]!("answer to three");
    await vi.advanceTimersByTimeAsync(0);
    expect(applied).toEqual(["answer to three"]);
    expect(busy.at(-1)).toBe(false);
  });

  test("a failed check hands on null, so its problems are cleared", async () => {
    vi.useFakeTimers();
    const applied: unknown[] = [];
    const check = new LatestCheck<string, string>(() => Promise.reject(new Error("down")), (result) => applied.push(result));
    check.change("one");
    await vi.advanceTimersByTimeAsync(200);
    expect(applied).toEqual([null]);
  });
});
