import type { Page } from "playwright-core";
import { expect, test } from "vitest";
import { DEMO_API_KEY } from "../tools/ovra-server/demoData";
import { useStandInSite } from "./harness";

// The page runs under the application's policy, so the diagram and colouring chunks
// must work without eval.
const site = useStandInSite({ tokenDelayMs: 5 });

interface Opened {
  page: Page;
  /** Every script the page asked for, by file name. */
  scripts: string[];
}

async function openFeed(session: string): Promise<Opened> {
  const page = await site.browser.newPage({ viewport: { width: 1000, height: 700 } });
  const scripts: string[] = [];
  page.on("request", (request) => {
    if (request.resourceType() === "script") scripts.push(new URL(request.url()).pathname.split("/").pop()!);
  });
  await page.addInitScript((key) => localStorage.setItem("ovra_api_key", key), DEMO_API_KEY);
  await page.goto(`${site.server.origin}/e2e/feed.html?session=${session}`);
  await page.waitForSelector('.shell-conversation[data-history-loaded="true"] [data-row-key]', { timeout: 10000 });
  return { page, scripts };
}

/** Gives the named session this history instead of its own (one page, nothing older). */
async function history(messages: { content: string; role?: string; blocks?: unknown[] }[]): Promise<void> {
  const at = Date.now() - messages.length * 1000;
  await site.server.controls.reply({
    operation: "getMessages",
    status: 200,
    body: {
      has_more: false,
      messages: messages.map((message, index) => ({
        id: index + 1,
        session_id: "session-trip",
        role: message.role ?? "assistant",
        content: message.content,
        created_at: new Date(at + index * 1000).toISOString(),
        author_agent_id: message.role === "user" ? null : "agent-ovra",
        blocks: message.blocks ?? [],
        metadata: {},
      })),
    },
  });
}

test("the demo conversations render their Markdown, code and diagram, each heavy renderer loaded only when shown", async () => {
  const trip = await openFeed("session-trip");
  await trip.page.waitForSelector(".markdown-content table");
  expect(await trip.page.locator(".markdown-content table tbody tr").count()).toBe(3);
  expect(await trip.page.locator('.markdown-content input[type="checkbox"]').count()).toBe(2);
  expect(await trip.page.locator(".markdown-content del").textContent()).toBe("guess");
  // Nothing here needs the diagram or colouring chunks.
  await trip.page.waitForTimeout(300);
  expect(trip.scripts.filter((name) => /mermaid|highlighter/i.test(name))).toEqual([]);
  await trip.page.close();

  const build = await openFeed("session-build");
  await build.page.waitForSelector('.block-code[data-language="ts"] code.hljs .hljs-keyword');
  expect(build.scripts.some((name) => name.startsWith("highlighter"))).toBe(true);
  expect(build.scripts.some((name) => name.startsWith("mermaidRenderer"))).toBe(false);
  await build.page.close();

  const release = await openFeed("session-release");
  await release.page.waitForSelector('.mermaid[data-state="drawn"] svg', { timeout: 15000 });
  expect(await release.page.locator('.mermaid[data-state="drawn"] svg').textContent()).toContain("Publish");
  expect(release.scripts.some((name) => name.startsWith("mermaidRenderer"))).toBe(true);
  await release.page.close();
});

test("a diagram with a syntax error shows its error and its source", async () => {
  const source = "flowchart LR\n  A[Start] --> (((";
  await history([{ content: "Here:\n\n```mermaid\n" + source + "\n```" }]);
  const { page } = await openFeed("session-trip");
  await page.waitForSelector('.mermaid-error[data-state="error"]', { timeout: 15000 });
  expect(await page.locator(".mermaid-error__label").textContent()).toMatch(/^Diagram error: .+/);
  expect(await page.locator(".mermaid-error__source").textContent()).toBe(source);
  expect(await page.locator(".shell-feed svg").count()).toBe(0);
  await page.close();
});

test("model output that tries to run script stays inert", async () => {
  await history([
    { content: 'An image <img src=x onerror="window.__hit = 1"> and <script>window.__hit = 2</script> here.' },
    { content: "[click me](javascript:window.__hit=3)" },
    {
      content: [
        "```mermaid",
        "flowchart LR",
        '  A["<img src=x onerror=window.__hit=4>"] --> B["<script>window.__hit=5</script>"]',
        "  click A call hit()",
        '  click B href "javascript:window.__hit=6"',
        "```",
      ].join("\n"),
    },
    {
      content: "",
      blocks: [
        {
          id: "s1",
          type: "tool_call",
          content: "web_search",
          tool_input: { query: "x" },
          tool_result: { results: [{ title: "Bad title", url: "javascript:window.__hit=7" }] },
          index: 0,
        },
      ],
    },
  ]);
  const { page } = await openFeed("session-trip");
  await page.evaluate(() => {
    (window as unknown as { hit: () => void }).hit = () => {
      (window as unknown as { __hit: number }).__hit = 8;
    };
  });
  await page.click('[data-view-mode="chat"]');
  await page.waitForSelector('.mermaid[data-state="drawn"] svg', { timeout: 15000 });
  await page.click(".tool-call__head");
  await page.getByText("click me").click();
  for (const node of await page.locator(".mermaid svg .node").all()) await node.click({ force: true });
  await page.getByText("Bad title").click();
  await page.waitForTimeout(300);
  expect(await page.evaluate(() => (window as unknown as { __hit?: number }).__hit)).toBeUndefined();
  expect(await page.locator(".shell-feed script, .shell-feed img").count()).toBe(0);
  expect(await page.locator(".shell-feed a").count()).toBe(0);
  await page.close();
});

test("loading older pages keeps the first visible message in place", async () => {
  const { page } = await openFeed("session-log");
  // The first row whose top edge is inside the list, and where it sits.
  const firstAtTop = async () =>
    page.evaluate(() => {
      const list = document.querySelector(".shell-feed__list")!.getBoundingClientRect();
      const row = [...document.querySelectorAll<HTMLElement>(".shell-feed [data-message-id]")].find(
        (element) => element.getBoundingClientRect().top >= list.top - 1,
      )!;
      return { id: row.dataset.messageId!, top: Math.round(row.getBoundingClientRect().top - list.top) };
    });
  const topOf = (id: string) =>
    page.evaluate((messageId) => {
      const list = document.querySelector(".shell-feed__list")!.getBoundingClientRect();
      const row = document.querySelector<HTMLElement>(`.shell-feed [data-message-id="${messageId}"]`);
      return row ? Math.round(row.getBoundingClientRect().top - list.top) : null;
    }, id);
  await page.waitForTimeout(300);
  const oldest = await page.evaluate(() => Math.min(...[...document.querySelectorAll<HTMLElement>("[data-message-id]")].map((e) => Number(e.dataset.messageId))));
  // Scroll up to the oldest row of the first page; reaching the top loads the page before it.
  // The list re-measures the new rows once drawn, which may move the page by a few pixels.
  await page.evaluate(() => document.querySelector(".shell-feed__list")!.scrollTo({ top: 0 }));
  const before = await firstAtTop();
  await page.waitForFunction(
    (id) => [...document.querySelectorAll<HTMLElement>("[data-message-id]")].some((e) => Number(e.dataset.messageId) < id),
    oldest,
    { timeout: 10000 },
  );
  await page.waitForTimeout(300);
  const after = await topOf(before.id);
  expect(after).not.toBeNull();
  expect(Math.abs(after! - before.top), `${before.top} -> ${after}`).toBeLessThanOrEqual(6);
  await page.close();
});

test("a conversation of 1,000 messages keeps only the rows in view in the page", async () => {
  await history(Array.from({ length: 1000 }, (_, index) => ({ content: `Message number ${index + 1}`, role: index % 2 ? "assistant" : "user" })));
  const { page } = await openFeed("session-trip");
  await page.waitForSelector('[data-message-id="1000"]');
  const drawn = await page.locator(".shell-feed [data-row-key]").count();
  expect(drawn).toBeGreaterThan(3);
  expect(drawn).toBeLessThan(80);
  await page.close();
});

// A long reply of every block kind, in small chunks, ending with a word of its own.
const LAST_WORD = "Farewell-from-the-end";
function longReply(): string[] {
  const parts: string[] = [];
  for (let section = 0; section < 12; section += 1) {
    parts.push(`## Part ${section}\n\n`, `This is the opening paragraph of part ${section}, with **bold** words and some \`code\` in it, long enough to wrap over a few lines of the feed.\n\n`);
    parts.push(`- first point of ${section}\n- second point\n- third point\n\n`);
    parts.push(`| key | value |\n|---|---|\n| a${section} | 1 |\n| b${section} | 2 |\n\n`);
    parts.push("```ts\n" + `const part${section} = ${section};\nconsole.log(part${section});\n` + "```\n\n");
  }
  parts.push(`And that is all. ${LAST_WORD}`);
  // About five words a chunk.
  return parts.join("").match(/(?:\S+\s*){1,5}|\s+/g)!;
}

/**
 * Whether the last occurrence of `word` in the feed (else the streaming row's last word)
 * lies wholly inside the list's box.
 */
const wordInView = (page: Page, word: string | null) =>
  page.evaluate((wanted) => {
    const list = document.querySelector(".shell-feed__list");
    if (!list) return "no list";
    const within = wanted === null ? list.querySelector('[data-row-key="streaming"] .markdown-content') : list;
    if (!within) return "not drawn";
    const walker = document.createTreeWalker(within, NodeFilter.SHOW_TEXT);
    let found: Text | null = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const data = (node as Text).data;
      if (wanted === null ? data.trim() !== "" : data.includes(wanted)) found = node as Text;
    }
    if (!found) return "not drawn";
    const text = found.data.trimEnd();
    const at = wanted === null ? text.search(/\S+$/) : found.data.lastIndexOf(wanted);
    const range = document.createRange();
    range.setStart(found, at);
    range.setEnd(found, wanted === null ? text.length : at + wanted.length);
    const word = range.getBoundingClientRect();
    const box = list.getBoundingClientRect();
    return word.top >= box.top - 1 && word.bottom <= box.bottom + 1 ? "in view" : `at ${Math.round(word.top - box.top)} of ${Math.round(box.height)}`;
  }, word);

/** Resolves after the page has drawn `count` more frames. */
const frames = (page: Page, count: number) =>
  page.evaluate(
    (wanted) =>
      new Promise<void>((resolve) => {
        let left = wanted;
        const next = () => (--left <= 0 ? resolve() : requestAnimationFrame(next));
        requestAnimationFrame(next);
      }),
    count,
  );

/**
 * A conversation of 1,000 messages, opened, with the long reply streaming into it after a
 * question sent from the composer; the history read once the reply is stored holds both.
 */
async function streamLongReply(chunkDelayMs = 0): Promise<Page> {
  const earlier = Array.from({ length: 1000 }, (_, index) => ({
    id: index + 1,
    session_id: "session-trip",
    role: index % 2 ? "assistant" : "user",
    content: `Message number ${index + 1}`,
    created_at: new Date(Date.now() - (1000 - index) * 60_000).toISOString(),
    author_agent_id: index % 2 ? "agent-ovra" : null,
    blocks: [],
    metadata: {},
  }));
  const page = async (messages: unknown[], times?: number) =>
    site.server.controls.reply({ operation: "getMessages", status: 200, body: { has_more: false, messages }, ...(times ? { times } : {}) });
  await page(earlier, 1);
  const chunks = longReply();
  const stored = (id: number, role: string, content: string) => ({
    ...earlier[0],
    id,
    role,
    content,
    created_at: new Date().toISOString(),
    author_agent_id: role === "user" ? null : "agent-ovra",
  });
  await page([...earlier, stored(1001, "user", "Tell me everything"), stored(1002, "assistant", chunks.join(""))]);
  await site.server.controls.turn({
    session_id: "session-trip",
    chunks: [
      { type: "content_start" },
      ...chunks.map((content) => ({ type: "content_delta", content, delay_ms: chunkDelayMs })),
      { type: "complete", metadata: {}, delay_ms: 1500 },
    ],
  });
  const { page: feed } = await openFeed("session-trip");
  await feed.waitForSelector('[data-message-id="1000"]');
  await feed.fill("#draft", "Tell me everything");
  await feed.click("#send");
  await feed.waitForSelector('[data-row-key="streaming"]', { timeout: 10000 });
  return feed;
}

/** Until the streaming row holds `text` (while it is drawn). */
const streamedUpTo = (feed: Page, text: string) =>
  feed.waitForFunction((wanted) => document.querySelector('[data-row-key="streaming"]')?.textContent?.includes(wanted), text, { timeout: 20000 });

test("a long reply streamed into a 1,000-message conversation stays followed to its last word", async () => {
  const feed = await streamLongReply();
  // While it streams, what has arrived last is in view (at most a few frames after it is
  // drawn, which a loaded machine may stretch), part after part, up to its last word.
  for (const part of [1, 4, 7, 10]) {
    await streamedUpTo(feed, `Part ${part}`);
    await expect.poll(() => wordInView(feed, null), { timeout: 1000, interval: 20 }).toBe("in view");
  }
  await streamedUpTo(feed, LAST_WORD);
  await expect.poll(() => wordInView(feed, LAST_WORD), { timeout: 2000 }).toBe("in view");
  // And it is still in view once the stored reply has taken the streaming row's place
  // and the list has measured it.
  await feed.waitForSelector('[data-message-id="1002"]', { timeout: 10000 });
  await frames(feed, 10);
  await expect.poll(() => wordInView(feed, LAST_WORD), { timeout: 1000 }).toBe("in view");
  await feed.close();
});

test("scrolled up while a long reply streams, a 1,000-message conversation stays where the person put it", async () => {
  // Slow enough that the person is up there well before the reply ends.
  const feed = await streamLongReply(15);
  await streamedUpTo(feed, "Part 1");
  const reload = feed.waitForResponse(
    (response) => response.request().method() === "GET" && new URL(response.url()).pathname.endsWith("/messages"),
    { timeout: 30000 },
  );
  // One turn of the wheel, which the list itself would take back to the end as the
  // reply grows.
  await feed.mouse.move(500, 300);
  await feed.mouse.wheel(0, -2000);
  // Once the scrolling has come to rest (ten frames without a move), the first landmark
  // whose top is in the list (a message, or a heading of the reply, whichever row draws
  // it) is noted, and watched on every frame from then on.
  await feed.waitForFunction(
    () => {
      const list = document.querySelector<HTMLElement>(".shell-feed__list")!;
      const state = ((window as unknown as { __rest?: { top: number; still: number } }).__rest ??= { top: -1, still: 0 });
      state.still = Math.abs(list.scrollTop - state.top) < 1 ? state.still + 1 : 0;
      state.top = list.scrollTop;
      return state.still >= 10 && list.scrollHeight - list.clientHeight - list.scrollTop > 200;
    },
    undefined,
    { polling: "raf", timeout: 10000 },
  );
  const noted = await feed.evaluate(() => {
    const list = document.querySelector<HTMLElement>(".shell-feed__list")!;
    const place = (element: Element) => Math.round(element.getBoundingClientRect().top - list.getBoundingClientRect().top);
    const landmarks = () => [...list.querySelectorAll("[data-message-id], .markdown-content h2")];
    const name = (element: Element) => element.getAttribute("data-message-id") ?? element.textContent ?? "";
    const anchor = landmarks().find((element) => place(element) >= 0);
    if (!anchor) return null;
    const watch = { name: name(anchor), at: place(anchor), moves: [] as string[], watching: true };
    (window as unknown as { __watch: typeof watch }).__watch = watch;
    const look = () => {
      const found = landmarks().find((element) => name(element) === watch.name);
      const at = found ? place(found) : null;
      if (at !== watch.at && watch.moves.length < 5) {
        const streaming = list.querySelector('[data-row-key="streaming"]') ? "streaming" : "stored";
        watch.moves.push(`${watch.name} at ${at}, was ${watch.at} (${streaming}, ${Math.round(list.scrollTop)} of ${list.scrollHeight - list.clientHeight})`);
      }
      if (watch.watching) requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
    return watch.name;
  });
  expect(noted).not.toBeNull();
  // The reply streams to its end and the stored one takes its place, all below the view.
  await feed.waitForSelector(".shell-streaming-bar", { state: "detached", timeout: 30000 });
  await reload;
  await frames(feed, 20);
  const watched = await feed.evaluate(() => {
    const watch = (window as unknown as { __watch: { moves: string[]; watching: boolean } }).__watch;
    watch.watching = false;
    return watch;
  });
  expect(watched.moves).toEqual([]);
  await feed.close();
});
