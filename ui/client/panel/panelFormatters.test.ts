import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import { runningSince, uploadTooLarge } from "./panelFormatters";

const en = (key: string, values?: Record<string, string | number>) => translate("en", key, values);
const MINUTE = 60000;
const MB = 1024 * 1024;

describe("how long a process has run", () => {
  test.each([
    [0, "under a minute"],
    [59_999, "under a minute"],
    [MINUTE, "1 min"],
    [59 * MINUTE + 59_000, "59 min"],
    [60 * MINUTE, "1 h 0 min"],
    [125 * MINUTE, "2 h 5 min"],
    [-5 * MINUTE, "under a minute"],
  ])("after %d ms: %s", (elapsed, text) => {
    expect(runningSince(1_000_000, 1_000_000 + elapsed, en)).toBe(text);
  });
});

describe("an upload the server refused as too large", () => {
  test.each([
    [[{ name: "report.pdf", size: 25 * MB }], "Upload rejected: report.pdf (25.0 MB) is too large for the server to accept."],
    [
      [
        { name: "a.bin", size: 20 * MB },
        { name: "b.bin", size: 20 * MB },
        { name: "c.bin", size: 20 * 1000 * 1000 },
      ],
      "Upload rejected: 3 files totalling 59.1 MB, which is more than the server accepts. Try fewer at a time.",
    ],
    [[{ name: "tiny", size: 1536 * 1024 }], "Upload rejected: tiny (1.5 MB) is too large for the server to accept."],
  ])("%#", (files, text) => {
    expect(uploadTooLarge(files, en)).toBe(text);
  });
});
