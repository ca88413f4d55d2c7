import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative, resolve, sep } from "node:path";
import { expect, test } from "vitest";

const uiRoot = resolve(__dirname, "..");
const clientRoot = join(uiRoot, "client");
const desktopRoot = join(uiRoot, "desktop");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) return sourceFiles(full);
    return /\.(ts|tsx)$/.test(name) ? [full] : [];
  });
}

// Every module specifier a file names: static imports, re-exports, dynamic
// imports and vi.mock paths.
function specifiers(text: string): string[] {
  const found: string[] = [];
  const patterns = [
    /\b(?:import|export)\s[^'"`;]*?\bfrom\s*["']([^"']+)["']/g,
    /\bimport\s*["']([^"']+)["']/g,
    /\bimport\s*\(\s*["']([^"']+)["']\s*\)/g,
    /\bvi\.mock\s*\(\s*["']([^"']+)["']/g,
  ];
  for (const pattern of patterns) {
    for (const match of text.matchAll(pattern)) found.push(match[1]!);
  }
  return found;
}

function reachesDesktop(file: string, specifier: string): boolean {
  if (!specifier.startsWith(".")) return /(^|\/)desktop(\/|$)/.test(specifier);
  const target = resolve(file, "..", specifier);
  return target === desktopRoot || target.startsWith(desktopRoot + sep);
}

test("the web client never imports the desktop layer", () => {
  const offenders = sourceFiles(clientRoot).flatMap((file) =>
    specifiers(readFileSync(file, "utf8"))
      .filter((specifier) => reachesDesktop(file, specifier))
      .map((specifier) => `${relative(uiRoot, file)} -> ${specifier}`),
  );
  expect(offenders).toEqual([]);
});

test("production code never imports the test fakes", () => {
  const testing = join(uiRoot, "testing");
  const offenders = [clientRoot, desktopRoot]
    .flatMap(sourceFiles)
    .filter((file) => !/\.test\.tsx?$/.test(file))
    .flatMap((file) =>
      specifiers(readFileSync(file, "utf8"))
        .filter((specifier) => specifier.startsWith(".") && resolve(file, "..", specifier).startsWith(testing + sep))
        .map((specifier) => `${relative(uiRoot, file)} -> ${specifier}`),
    );
  expect(offenders).toEqual([]);
});

test("the scan recognises every import form", () => {
  // Built at run time so this file's own text holds no such import.
  const dir = ["..", "desk" + "top"].join("/");
  const sample = [
    `import { a } from "${dir}/a";`,
    `import type { B } from '${dir}/b';`,
    `export * from "${dir}/c";`,
    `import "${dir}/d.css";`,
    `const e = await import("${dir}/e");`,
    `vi.mock("${dir}/f");`,
  ].join("\n");
  const file = join(clientRoot, "x.ts");
  expect(specifiers(sample).filter((s) => reachesDesktop(file, s))).toHaveLength(6);
  expect(reachesDesktop(file, "./desktopish")).toBe(false);
});
