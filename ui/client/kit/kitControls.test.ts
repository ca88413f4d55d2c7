import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { expect, test } from "vitest";

const uiRoot = resolve(__dirname, "../..");
const kitRoot = __dirname;

function screens(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) return full === kitRoot ? [] : screens(full);
    return /\.tsx$/.test(name) && !/\.test\.tsx$/.test(name) ? [full] : [];
  });
}

// The page's own controls written into a screen, bypassing the kit: a file picker, a
// hidden field or a slider (which the kit has no part for) aside.
function rawControls(text: string): string[] {
  return [...text.matchAll(/<(button|select|textarea|input)\b[^>]*>/g)]
    .map((match) => match[0])
    .filter((tag) => !/^<input\b/.test(tag) || !/type="(file|hidden|range)"/.test(tag));
}

test("no screen draws a button, field, select or check box of its own", () => {
  const offenders = [join(uiRoot, "client"), join(uiRoot, "desktop")]
    .flatMap(screens)
    .flatMap((file) => rawControls(readFileSync(file, "utf8")).map((tag) => `${relative(uiRoot, file)}: ${tag.slice(0, 80)}`));
  expect(offenders).toEqual([]);
});

test("the scan finds each kind of raw control and lets the kit's through", () => {
  const sample = `<button type="button">x</button><select value={v}><textarea /><input value={a} /><input type="checkbox" />
    <input type="file" hidden /><Button>ok</Button><TextField value={a} /><Select />`;
  expect(rawControls(sample).map((tag) => tag.split(/[\s>]/)[0])).toEqual(["<button", "<select", "<textarea", "<input", "<input"]);
});

test("every class the kit's parts put on the page is drawn by its stylesheet", () => {
  const sheet = readFileSync(join(uiRoot, "client/styles/kit.css"), "utf8");
  const parts = readdirSync(kitRoot).filter((name) => /\.tsx$/.test(name) && !/\.test\.tsx$/.test(name));
  const used = new Set(parts.flatMap((name) => [...readFileSync(join(kitRoot, name), "utf8").matchAll(/["`](kit-[a-z-]+(?:__[a-z-]+)?)/g)].map((m) => m[1]!)));
  const undrawn = [...used].filter((name) => !name.endsWith("-") && !new RegExp(`\\.${name}(?![a-z_-])`).test(sheet));
  expect(undrawn).toEqual([]);
  expect(used.size).toBeGreaterThan(10);
});
