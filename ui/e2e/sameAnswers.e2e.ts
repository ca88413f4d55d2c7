import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Browser } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, expect, test } from "vitest";
import { launchChromium } from "./harness";

let browser: Browser;
let script: string;

beforeAll(async () => {
  const dir = mkdtempSync(join(tmpdir(), "ovra-same-answers-"));
  try {
    await build({ configFile: resolve(import.meta.dirname, "sameAnswersInWindow.config.ts"), build: { outDir: dir } });
    script = readFileSync(join(dir, "sameAnswers-in-window.js"), "utf8");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
});

test("Chromium gives the address rules' tabled answers", async () => {
  const page = await browser.newPage();
  await page.setContent("<!doctype html><title>tables</title>");
  await page.addScriptTag({ content: script });
  const outcome = await page.evaluate(() => {
    const tables = (window as unknown as Record<string, { caseCount(): number; disagreements(): unknown[] }>)
      .ovraSameAnswersInWindow!;
    return { cases: tables.caseCount(), disagreements: tables.disagreements() };
  });
  expect(outcome.cases).toBeGreaterThan(0);
  expect(outcome.disagreements).toEqual([]);
});
