import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { freshEachTest } from "../../testing/freshEachTest";
import { installFakeIpc } from "../testing/fakeIpc";
import { CanvasPane } from "./CanvasPane";

const ipc = freshEachTest(installFakeIpc);

const item = (kind: string, content: unknown, extra: Record<string, unknown> = {}) => ({ kind, id: "a1", version: 1, content, ...extra });
const notes = (container: HTMLElement) => [...container.querySelectorAll(".app-canvas-note")].map((note) => note.textContent);

describe("the item views stop at their caps and say so", () => {
  test.each([
    ["300,000 characters on one line", item("text", "x".repeat(300_000)),
      "Showing the first 1 lines (200,000 of 300,000 characters).", 1, 200_000],
    ["6,000 short lines", item("text", Array.from({ length: 6_000 }, () => "ab").join("\n")),
      "Showing the first 5,000 lines (14,999 of 17,999 characters).", 100, 14_999],
    ["a JSON string of 5,001 lines", item("json", JSON.stringify(Array.from({ length: 5_001 }, (_, i) => i).join("\n"))),
      "Showing the first 5,000 lines (23,889 of 23,894 characters).", 100, 23_889],
    ["exactly 5,000 lines", item("text", Array.from({ length: 5_000 }, () => "a").join("\n")), null, 100, 9_999],
  ])("%s", (_name, artifact, note, blocks, shown) => {
    const { container } = render(<CanvasPane artifact={artifact} />);
    expect(notes(container)[0] ?? null).toBe(note);
    const pre = [...container.querySelectorAll(".app-canvas-pre pre")];
    if (shown !== null) {
      expect(pre).toHaveLength(blocks);
      expect(pre.map((block) => block.textContent).join("\n")).toHaveLength(shown);
    }
  });

  test("Markdown beyond 200,000 characters is cut, with the note, and never renders raw HTML", () => {
    const { container } = render(<CanvasPane artifact={item("markdown", "<b id='raw'>x</b> **bold** " + "y".repeat(200_000))} />);
    expect(notes(container)).toEqual(["Showing the first 200,000 characters."]);
    expect(container.querySelector("#raw")).toBeNull();
    expect(container.querySelector("strong")?.textContent).toBe("bold");
    expect(container.querySelector(".markdown-content")!.textContent!.length).toBeLessThanOrEqual(200_000);
  });

  test.each([
    ["600 rows", Array.from({ length: 600 }, (_, i) => ({ n: i, note: i % 2 ? null : { odd: false } })),
      ["Showing 500 of 600 rows."], 500, ["n", "note"]],
    ["rows given as JSON text, keys in order of first appearance", JSON.stringify([{ a: 1 }, { b: 2, a: 3 }]), [], 2, ["a", "b"]],
  ])("a table of %s", (_name, content, note, rows, columns) => {
    const { container } = render(<CanvasPane artifact={item("table", content)} />);
    expect(notes(container)).toEqual(note);
    expect(container.querySelectorAll(".app-canvas-table tbody tr")).toHaveLength(rows);
    expect([...container.querySelectorAll(".app-canvas-table th")].map((th) => th.textContent)).toEqual(columns);
  });

  test("a table cell writes objects as JSON and leaves null empty", () => {
    const { container } = render(<CanvasPane artifact={item("table", [{ a: null, b: { c: 1 }, d: true }])} />);
    expect([...container.querySelectorAll("td")].map((td) => td.textContent)).toEqual(["", '{"c":1}', "true"]);
  });

  test("a table whose rows are numbers falls back to the JSON view", () => {
    const { container } = render(<CanvasPane artifact={item("table", [1, 2])} />);
    expect(container.querySelector(".app-canvas-table")).toBeNull();
    expect(container.querySelector(".app-canvas-pre")!.textContent).toBe("[\n  1,\n  2\n]");
  });

  const widths = (container: HTMLElement) =>
    [...container.querySelectorAll<HTMLElement>(".app-canvas-fill")].map((fill) => fill.style.width);
  test.each([
    ["pairs", [["a", 2], ["b", -4], ["c", "x"], ["short"]], ["50%", "100%"]],
    ["objects with label and value, or first two keys", [{ label: "a", value: 1 }, { name: "b", v: 4 }], ["25%", "100%"]],
    ["labels with series", { labels: ["a", "b"], series: [3, 6] }, ["50%", "100%"]],
    ["values over series", { labels: ["a", "b"], values: [1, 1], series: [9, 0] }, ["100%", "100%"]],
    ["all zero", { labels: ["a", "b"], values: [0, 0] }, ["1%", "1%"]],
    ["600 bars", Array.from({ length: 600 }, (_, i) => [String(i), 1]), Array.from({ length: 500 }, () => "100%")],
  ])("a chart of %s", (_name, content, expected) => {
    const { container } = render(<CanvasPane artifact={item("chart", content)} />);
    expect(widths(container)).toEqual(expected);
  });

  test("a chart with nothing to draw shows its data", () => {
    const { container } = render(<CanvasPane artifact={item("chart", { labels: ["a"], values: ["no"] })} />);
    expect(notes(container)).toEqual(["This chart's data (nothing in it to draw):"]);
    expect(container.querySelector(".app-canvas-pre")!.textContent).toContain('"labels"');
  });

  const png = "data:image/png;base64,iVBORw0KGgo=";
  test.each([
    ["a png data URL", ` ${png} `, undefined, "picture"],
    ["a WEBP data URL in capitals", "DATA:IMAGE/WEBP;BASE64,AAAA", undefined, "picture"],
    ["an svg data URL", "data:image/svg+xml;base64,PHN2Zz4=", undefined, "This link can't be opened: it isn't a web address."],
    ["a data URL over the picture cap", "data:image/png;base64," + "A".repeat(8_912_896), undefined,
      "This picture is too big to show here."],
    ["a data URL at the picture cap", "data:image/png;base64," + "A".repeat(8_912_896 - 22), undefined, "picture"],
    ["a picture the agent could not load", png, { image_error: "couldnt_load" },
      "Couldn't load this picture. Ask the agent to show it again."],
    ["a web address", "https://pics.example/a.png", undefined, "An image the agent showed: https://pics.example/a.png"],
  ])("%s", (_name, content, metadata, shown) => {
    const { container } = render(<CanvasPane artifact={item("image_url", content, { metadata })} />);
    const image = container.querySelector<HTMLImageElement>(".app-canvas-image");
    if (shown === "picture") {
      expect(image!.getAttribute("src")).toBe((content as string).trim());
      expect(image!.alt).toBe("Image");
    } else {
      expect(image).toBeNull();
      expect(container.querySelector(".app-canvas-body")!.textContent).toBe(shown);
    }
  });

  test.each([
    ["https://example.com/x", "https://example.com/x"],
    ["HTTP://example.com/", "http://example.com/"],
    ["javascript:alert(1)", null],
    ["//example.com", null],
  ])("an iframe item %s is only ever a link", (content, href) => {
    const { container } = render(<CanvasPane artifact={item("iframe", content)} />);
    expect(container.querySelector("iframe")).toBeNull();
    const link = container.querySelector("a");
    expect(link?.getAttribute("href") ?? null).toBe(href);
    if (link) expect([link.target, link.rel]).toEqual(["_blank", "noreferrer noopener"]);
  });

  test("an unknown kind names it and shows its content as JSON", () => {
    const { container } = render(<CanvasPane artifact={item("map", { lat: 1 })} />);
    expect(notes(container)).toEqual(["Ovra can't show this kind of item yet: map"]);
    expect(container.querySelector(".app-canvas-pre")!.textContent).toBe('{\n  "lat": 1\n}');
  });
});

describe("pages", () => {
  const page = (network?: unknown, version = 1) => ({
    kind: "site",
    id: "p1",
    version,
    title: "Weather",
    content: { key: "beef", entry: "index.html", network },
  });

  test("a page loads in the sandboxed frame from its canvas address", () => {
    const { container } = render(<CanvasPane artifact={page()} />);
    const frame = container.querySelector("iframe")!;
    expect(container.querySelector(".app-canvas-body")!.className).toBe("app-canvas-body app-canvas-body--frame");
    expect([frame.getAttribute("src"), frame.getAttribute("sandbox"), frame.title, frame.getAttribute("referrerpolicy")]).toEqual([
      "ovra-canvas://kbeef.v1.7031/index.html",
      "allow-scripts allow-forms allow-same-origin",
      "Weather",
      "no-referrer",
    ]);
  });

  test("a page without a content key asks for an update", () => {
    const { container } = render(<CanvasPane artifact={{ kind: "html", id: "p", content: {} }} />);
    expect(container.querySelector("iframe")).toBeNull();
    expect(notes(container)).toEqual(["Update Ovra on this computer to show this page."]);
  });

  test.each([
    ["a changed granted request", { granted: true, requested: { level: "hosts", hosts: ["https://b.example"] } }, true],
    ["the grant taken back", { granted: false, requested: { level: "hosts", hosts: ["https://a.example"] } }, true],
    ["the same grant again", { granted: true, requested: { level: "hosts", hosts: ["https://a.example"] } }, false],
  ])("%s reloads the frame only when the page's signature changes", (_name, next, reloads) => {
    const before = { granted: true, requested: { level: "hosts", hosts: ["https://a.example"] } };
    const { container, rerender } = render(<CanvasPane artifact={page(before)} />);
    const first = container.querySelector("iframe");
    rerender(<CanvasPane artifact={page(next)} />);
    expect(container.querySelector("iframe") !== first).toBe(reloads);
  });

  test.each([
    ["a granted open request", { granted: true, requested: { level: "open" } }, "Can reach any website", "Block"],
    ["hosts not yet granted", { granted: false, requested: { level: "hosts", hosts: ["https://A", "http://B"] } },
      "Wants to reach A and http://B", "Allow…"],
    ["three hosts", { granted: false, requested: { level: "hosts", hosts: ["https://a", "https://b", "https://c"] } },
      "Wants to reach a and 2 more", "Allow…"],
  ])("the network bar for %s", (_name, network, line, button) => {
    render(<CanvasPane artifact={page(network)} />);
    const bar = screen.getByRole("status");
    expect(bar.querySelector("span")!.textContent).toBe(line);
    expect(bar.querySelector("button")!.textContent).toBe(button);
  });

  test("Allow asks natively and Block revokes through the agent; refusals show beside the button", async () => {
    ipc.script("canvas_network", () => ({ ok: false, error: "The page changed while the question was open." }));
    const { rerender } = render(<CanvasPane artifact={page({ granted: false, requested: { level: "open" } })} />);
    await act(async () => fireEvent.click(screen.getByText("Allow…")));
    expect(ipc.named("canvas_network")).toEqual([{ artifactId: "p1" }]);
    expect(screen.getByRole("alert").textContent).toBe("The page changed while the question was open.");

    ipc.script("canvas_network", () => ({ ok: true, cancelled: true }));
    await act(async () => fireEvent.click(screen.getByText("Allow…")));
    expect(screen.queryByRole("alert")).toBeNull();

    ipc.script("edge_call:canvas.network.revoke", () => Promise.reject(new Error("gone")));
    rerender(<CanvasPane artifact={page({ granted: true, requested: { level: "open" } }, 2)} />);
    await act(async () => fireEvent.click(screen.getByText("Block")));
    expect(ipc.ops("canvas.network.revoke")).toEqual([{ op: "canvas.network.revoke", params: { artifact_id: "p1" } }]);
    expect(screen.getByRole("alert").textContent).toBe("That didn't work.");
  });
});

test("a drawing failure is contained and a new version draws afresh", () => {
  const throwing = { kind: "text", id: "t", version: 1, content: {
    toJSON: () => { throw new Error("no JSON"); },
    toString: () => { throw new Error("no text"); },
  } };
  const original = console.error;
  console.error = () => {};
  try {
    const { container, rerender } = render(<CanvasPane artifact={throwing} />);
    expect(notes(container)).toEqual(["This couldn't be drawn: no text"]);
    rerender(<CanvasPane artifact={{ kind: "text", id: "t", version: 2, content: "fine" }} />);
    expect(container.querySelector("pre")!.textContent).toBe("fine");
  } finally {
    console.error = original;
  }
});

test("without an artifact the pane says the canvas is empty", () => {
  const { container } = render(<CanvasPane artifact={null} />);
  expect(container.querySelector("h2")!.textContent).toBe("Canvas");
  expect(notes(container)).toEqual(["Nothing on the canvas yet."]);
});
