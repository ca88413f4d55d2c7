import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { APP_POLICY, buildFrontEnd, launchChromium, serveFolder, type StaticSite } from "./harness";

let built: Awaited<ReturnType<typeof buildFrontEnd>>;
let site: StaticSite;
let browser: Browser;

beforeAll(async () => {
  built = await buildFrontEnd();
  site = await serveFolder(built.dir, () => APP_POLICY);
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  built?.remove();
});

interface Opened {
  page: Page;
  fontRequests: string[];
  policyMessages: string[];
}

/** The entry page under the application's policy, watching for refusals. */
async function openEntry(): Promise<Opened> {
  const page = await browser.newPage();
  const fontRequests: string[] = [];
  const policyMessages: string[] = [];
  page.on("request", (request) => {
    if (request.resourceType() === "font") fontRequests.push(request.url());
  });
  page.on("console", (message) => {
    if (/Content Security Policy/i.test(message.text())) policyMessages.push(message.text());
  });
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (event) => {
      console.error(`Content Security Policy refused ${event.effectiveDirective} ${event.blockedURI}`);
    });
  });
  await page.goto(`${site.origin}/`);
  return { page, fontRequests, policyMessages };
}

const SAMPLES = [
  { id: "mono-latin", face: "font-terminal", text: "Ovra: the quick brown fox", family: "JetBrains Mono" },
  { id: "mono-cyrillic", face: "font-terminal", text: "Съешь же ещё этих мягких булок", family: "JetBrains Mono" },
  { id: "mono-greek", face: "font-terminal", text: "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία", family: "JetBrains Mono" },
  { id: "mono-vietnamese", face: "font-terminal", text: "Tiếng Việt: ạ ặ ẫ ổ ữ đ", family: "JetBrains Mono" },
  { id: "display-cyrillic", face: "font-display", text: "Съешь же ещё этих булок", family: "Cormorant Garamond" },
  { id: "display-vietnamese", face: "font-display", text: "Tiếng Việt: ạ ặ ẫ ổ ữ", family: "Cormorant Garamond" },
];

describe("fonts", () => {
  test("Cyrillic, Greek and Vietnamese text render in the app's own faces under its policy", async () => {
    const { page, fontRequests, policyMessages } = await openEntry();
    await page.evaluate((samples) => {
      for (const sample of samples) {
        const element = document.createElement("p");
        element.id = sample.id;
        element.className = sample.face;
        element.textContent = sample.text;
        document.body.append(element);
      }
    }, SAMPLES);
    await page.evaluate(
      () =>
        new Promise<void>((done) =>
          requestAnimationFrame(() => requestAnimationFrame(() => document.fonts.ready.then(() => done()))),
        ),
    );

    // The faces actually used to draw each sample, as the renderer reports them.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("DOM.enable");
    await cdp.send("CSS.enable");
    const { root } = await cdp.send("DOM.getDocument");
    for (const sample of SAMPLES) {
      const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector: `#${sample.id}` });
      const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
      // A file's own name may carry its style ("Cormorant Garamond Light");
      // a fallback would be a system face, not one of the page's files.
      expect(fonts.length, sample.id).toBeGreaterThan(0);
      for (const font of fonts) {
        expect(font.familyName.startsWith(sample.family), `${sample.id}: ${font.familyName}`).toBe(true);
        expect(font.isCustomFont, `${sample.id}: ${font.familyName}`).toBe(true);
      }
    }

    const loadedRanges = await page.evaluate(() =>
      [...document.fonts]
        .filter((face) => face.status === "loaded")
        .map((face) => `${face.family.replace(/"/g, "")} ${face.weight} ${face.style} ${face.unicodeRange}`),
    );
    for (const start of ["U+400", "U+370", "U+1EA0"]) {
      expect(loadedRanges.some((face) => face.startsWith("JetBrains Mono 400 normal") && face.includes(start)), start).toBe(true);
    }
    expect(fontRequests.length).toBeGreaterThan(0);
    for (const url of fontRequests) expect(url).toMatch(new RegExp(`^${site.origin}/assets/[^/]+\\.woff2$`));
    expect(policyMessages).toEqual([]);
    await page.close();
  });

  test("the page draws in the theme: dark scheme, tokens on the root, the monospaced body", async () => {
    const { page } = await openEntry();
    const look = await page.evaluate(() => {
      const root = getComputedStyle(document.documentElement);
      const body = getComputedStyle(document.body);
      return {
        scheme: root.colorScheme,
        accent: root.getPropertyValue("--color-accent-cyan").trim(),
        background: body.backgroundColor,
        size: body.fontSize,
        family: body.fontFamily,
        overflow: body.overflow,
      };
    });
    expect(look).toEqual({
      scheme: "dark",
      accent: "#00d9ff",
      background: "rgb(10, 14, 20)",
      size: "14px",
      family: '"JetBrains Mono", "Courier New", monospace',
      overflow: "hidden",
    });
    await page.close();
  });
});

// Each decorative loop, and what reduced motion leaves of it.
const MOTION = [
  { classes: "app-start__sweep", reduced: { animationName: "none" } },
  { classes: "app-update__pulse", reduced: { animationName: "none" } },
  { classes: "shell-rail__avatar is-working", reduced: { animationName: "none" } },
  { classes: "connection-banner__spinner", reduced: { animationName: "none" } },
  { classes: "kit-dictation is-settling", reduced: { animationDuration: "0.001s" } },
  { classes: "oc-edge--flow", reduced: { animationName: "none" } },
  { classes: "oc-photon", reduced: { display: "none" } },
  { classes: "oc-edge--fading", reduced: { animationName: "none", opacity: "0.3" } },
  { classes: "mc-star", reduced: { animationName: "none" } },
  { classes: "mc-orbit", reduced: { animationName: "none" } },
  { classes: "mc-gear", reduced: { animationName: "none" } },
  { classes: "mc-beam", reduced: { animationName: "none" } },
  { classes: "mc-live-dot", reduced: { animationName: "none" } },
  { classes: "gbox__tap-hint", reduced: { animationName: "none" } },
];

describe("motion", () => {
  test("asking for reduced motion stops the decorative loops", async () => {
    const { page } = await openEntry();
    await page.evaluate((motion) => {
      for (const [index, { classes }] of motion.entries()) {
        const element = document.createElement("div");
        element.id = `motion-${index}`;
        element.className = classes;
        document.body.append(element);
      }
    }, MOTION);
    const styles = () =>
      page.evaluate(
        (count) =>
          Array.from({ length: count }, (_, index) => {
            const style = getComputedStyle(document.getElementById(`motion-${index}`)!);
            return {
              animationName: style.animationName,
              animationDuration: style.animationDuration,
              display: style.display,
              opacity: style.opacity,
            };
          }),
        MOTION.length,
      );

    await page.emulateMedia({ reducedMotion: "no-preference" });
    for (const [index, style] of (await styles()).entries()) {
      expect(style.animationName, MOTION[index]!.classes).not.toBe("none");
    }

    await page.emulateMedia({ reducedMotion: "reduce" });
    for (const [index, style] of (await styles()).entries()) {
      expect(style, MOTION[index]!.classes).toMatchObject(MOTION[index]!.reduced);
    }
    await page.close();
  });
});
