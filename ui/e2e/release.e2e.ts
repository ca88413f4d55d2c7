import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, expect, test } from "vitest";
import { build } from "vite";

const uiRoot = resolve(__dirname, "..");
const folders: string[] = [];

afterAll(() => {
  for (const folder of folders) rmSync(folder, { recursive: true, force: true });
});

/** Every script of the front end built in `mode`, as one text. */
async function scriptsBuiltIn(mode: string): Promise<string> {
  const dir = mkdtempSync(join(tmpdir(), "ovra-ui-mode-"));
  folders.push(dir);
  await build({
    root: uiRoot,
    configFile: resolve(uiRoot, "vite.config.ts"),
    mode,
    logLevel: "warn",
    build: { outDir: dir, emptyOutDir: true },
  });
  const assets = join(dir, "assets");
  return readdirSync(assets)
    .filter((name) => name.endsWith(".js"))
    .map((name) => readFileSync(join(assets, name), "utf8"))
    .join("\n");
}

test("only an automation build hands the window's automation the bridge", async () => {
  expect(await scriptsBuiltIn("automation")).toContain("__OVRA_TRANSPORT__");
  expect(await scriptsBuiltIn("production")).not.toContain("__OVRA_TRANSPORT__");
}, 120000);
