import { describe, expect, test } from "vitest";
import { attachesPastedFiles, composerMode, restoreFiles } from "./composerRules";

describe("what the composer may do while the agent works", () => {
  const cases = [
    { busy: false, sendNow: false, canQueue: true, hasFiles: false, queueable: false, blocked: false },
    { busy: true, sendNow: false, canQueue: true, hasFiles: false, queueable: true, blocked: false },
    { busy: true, sendNow: false, canQueue: true, hasFiles: true, queueable: true, blocked: true },
    { busy: true, sendNow: false, canQueue: false, hasFiles: false, queueable: false, blocked: true },
    { busy: true, sendNow: true, canQueue: true, hasFiles: true, queueable: false, blocked: false },
    { busy: false, sendNow: false, canQueue: false, hasFiles: true, queueable: false, blocked: false },
  ];
  test.each(cases)("busy $busy, sendNow $sendNow, queue $canQueue, files $hasFiles", (c) => {
    expect(composerMode(c)).toEqual({ queueable: c.queueable, blocked: c.blocked });
  });
});

describe("pasted files", () => {
  const cases: [string, string[], boolean][] = [
    ["", ["photo.png"], true],
    ["  \n", ["photo.png"], true],
    ["/home/ana/Pictures/photo.png", ["photo.png"], true],
    ["file:///home/ana/My%20Report.pdf", ["My Report.pdf"], true],
    ["/a/one.png\n/b/two.png\n", ["one.png", "two.png"], true],
    ["/a/one.png\nand some words", ["one.png"], false],
    ["Ordinary text that was copied", ["image.png"], false],
    ["photo.png", [], false],
    ["/a/%E0%A4%A.png", ["%E0%A4%A.png"], true],
  ];
  test.each(cases)("%j with %j attaches: %s", (text, names, attached) => {
    expect(attachesPastedFiles(text, names)).toBe(attached);
  });
});

test("a failed send gives its files back ahead of those added meanwhile, dropping none", () => {
  const a = new File(["a"], "a.png");
  const b = new File(["b"], "b.png");
  const c = new File(["c"], "c.png");
  expect(restoreFiles([a, b], [])).toEqual([a, b]);
  expect(restoreFiles([a, b], [c])).toEqual([a, b, c]);
  expect(restoreFiles([a], [a, c])).toEqual([a, c]);
});
