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
