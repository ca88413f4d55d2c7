import { readFileSync, readdirSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const require = createRequire(import.meta.url);
const read = (name: string) => readFileSync(join(__dirname, name), "utf8");

interface Face {
  family: string;
  weight: string;
  style: string;
  subset: string;
  src: string;
  display: string;
}

// The faces the font imports bring in, read from the packages' own files.
function importedFaces(): Face[] {
  const imports = [...read("fonts.css").matchAll(/@import\s+"([^"]+)"/g)].map((m) => m[1]!);
  return imports.flatMap((specifier) =>
    [...readFileSync(require.resolve(specifier), "utf8").matchAll(/\/\* ([a-z0-9-]+) \*\/\s*@font-face\s*\{([^}]*)\}/g)].map(
      ([, comment, body]) => {
        const field = (name: string) => new RegExp(`${name}:\\s*([^;]+);`).exec(body!)?.[1]?.trim() ?? "";
        const weight = field("font-weight");
        const style = field("font-style");
        const family = field("font-family").replace(/'/g, "");
        const prefix = family.toLowerCase().replace(/ /g, "-") + "-";
        const subset = comment!.slice(prefix.length).replace(`-${weight}-${style}`, "");
        return { family, weight, style, subset, src: field("src"), display: field("font-display") };
      },
    ),
  );
}

describe("font faces", () => {
  const faces = importedFaces();
  const keys = (family: string) =>
    faces
      .filter((face) => face.family === family)
      .map((face) => `${face.weight} ${face.style} ${face.subset}`)
      .sort();
  const product = (weights: string[], subsets: string[]) =>
    weights.flatMap((w) => subsets.map((s) => `${w} ${s}`)).sort();

  it("cover the monospaced face's four weights in six scripts", () => {
    expect(keys("JetBrains Mono")).toEqual(
      product(
        ["400 normal", "500 normal", "600 normal", "700 normal"],
        ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "greek", "vietnamese"],
      ),
    );
  });

  it("cover the display face's three styles in five scripts", () => {
    expect(keys("Cormorant Garamond")).toEqual(
      product(
        ["400 normal", "400 italic", "600 normal"],
        ["latin", "latin-ext", "cyrillic", "cyrillic-ext", "vietnamese"],
      ),
    );
  });

  it("are files offered as WOFF2 then WOFF, never data: addresses, and swap in", () => {
    expect(faces).toHaveLength(39);
    for (const face of faces) {
      expect(face.display).toBe("swap");
      expect(face.src, `${face.family} ${face.subset}`).toMatch(
        /^url\(\.\/files\/[^)]+\.woff2\) format\('woff2'\), url\(\.\/files\/[^)]+\.woff\) format\('woff'\)$/,
      );
    }
  });
});

describe("stylesheets", () => {
  // Only the tokens and the code theme may name colours; every other rule
  // goes through the custom properties, so one palette change reaches all.
  it("name colours only in the tokens and the code theme", () => {
    const colour = /#[0-9a-fA-F]{3,8}\b|\brgba?\(/;
    const offenders = readdirSync(__dirname)
      .filter((name) => name.endsWith(".css") && name !== "tokens.css" && name !== "code.css")
      .flatMap((name) =>
        read(name)
          .split("\n")
          .filter((line) => colour.test(line))
          .map((line) => `${name}: ${line.trim()}`),
      );
    expect(offenders).toEqual([]);
  });

  it("are all imported by the entry stylesheet", () => {
    const imported = [...read("look.css").matchAll(/@import\s+"\.\/([^"]+)"/g)].map((m) => m[1]);
    const present = readdirSync(__dirname).filter((name) => name.endsWith(".css") && name !== "look.css");
    expect(imported.sort()).toEqual(present.sort());
  });
});
