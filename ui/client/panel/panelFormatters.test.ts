import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import { StorageFullError, UploadError } from "../api/errors";
import { cadenceFrom, processState, runningSince, uploadFailure, uploadNotice, uploadTooLarge, type ProcessRow } from "./panelFormatters";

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

describe("a process's state", () => {
  const row = (fields: Partial<ProcessRow>): ProcessRow => ({ process_id: "p", command: "npm test", ...fields });
  const now = Date.parse("2026-01-01T12:00:00Z");
  test.each<[Partial<ProcessRow>, string]>([
    [{ status: "running", started_at: "2026-01-01T11:25:00Z" }, "running 35 min"],
    [{ status: "running", started_at: "not a time" }, "running under a minute"],
    [{ status: "exited", exit_code: 0 }, "finished, exit 0"],
    [{ status: "exited", exit_code: null }, "finished, exit ?"],
    [{ status: "exited", exit_code: "2" }, "finished, exit 2"],
    [{ status: "exited", exit_code: "segfault" }, "finished, exit ?"],
    [{ status: "stopped", end_reason: "task_ended" }, "stopped (task ended)"],
    [{ status: "stopped", end_reason: "user" }, "stopped (computer switched user)"],
    [{ status: "stopped", end_reason: "constructor" }, "stopped"],
    [{ status: "killed", end_reason: null }, "stopped"],
  ])("%j reads %j", (fields, text) => {
    expect(processState(row(fields), now, en)).toBe(text);
  });
});

describe("what an upload did", () => {
  test.each<[string, unknown, string[], { text: string; error: boolean } | null]>([
    ["every file arrived", { uploaded: [{ name: "a.txt", path: "a.txt" }] }, ["a.txt"], null],
    [
      "text was extracted from two files",
      { uploaded: [{ name: "a.pdf", extracted_pages: 1 }, { name: "b.pdf", extracted_pages: 12 }] },
      ["a.pdf", "b.pdf"],
      { text: "a.pdf: text extracted (1 page) · b.pdf: text extracted (12 pages)", error: false },
    ],
    [
      "files refused for room take the first refusal's reason",
      { uploaded: [], refused: [{ name: "a.bin", message: "Your storage is full." }, { name: "b.bin", message: "other" }] },
      ["a.bin", "b.bin"],
      { text: "Your storage is full. Not saved: a.bin, b.bin.", error: true },
    ],
    ["a refusal without a reason", { refused: [{ name: "a.bin" }] }, ["a.bin"], { text: "No room for this file. Not saved: a.bin.", error: true }],
    ["one file skipped", { uploaded: [{ name: "a.txt" }] }, ["a.txt", "b.txt"], { text: "Not uploaded: b.txt — the server skipped it (check its logs for why).", error: true }],
    [
      "everything at once, in order",
      { uploaded: [{ name: "a.pdf", extracted_pages: 2 }], refused: [{ name: "b.bin", message: "Full." }] },
      ["a.pdf", "b.bin", "c", "d"],
      { text: "a.pdf: text extracted (2 pages) Full. Not saved: b.bin. Not uploaded: c, d — the server skipped them (check its logs for why).", error: true },
    ],
    ["a reply that is no object skips everything", "ok", ["a"], { text: "Not uploaded: a — the server skipped it (check its logs for why).", error: true }],
  ])("%s", (_name, reply, sent, notice) => {
    expect(uploadNotice(reply, sent, en)).toEqual(notice);
  });

  test.each<[string, unknown, string, boolean]>([
    ["storage full", new StorageFullError("Storage quota reached."), "Storage quota reached.", false],
    ["too large", new UploadError("Payload Too Large", 413), "Upload rejected: a.bin (2.0 MB) is too large for the server to accept.", false],
    ["any other refusal", new UploadError("Bad gateway", 502), "Upload failed: Bad gateway", true],
  ])("a failed upload: %s", (_name, error, text, refresh) => {
    expect(uploadFailure(error, [{ name: "a.bin", size: 2 * MB }], en)).toEqual({ text, error: true, refresh });
  });
});

describe("the pulse's cadence as typed", () => {
  test.each([
    ["15", 15],
    ["5", 5],
    ["4", 5],
    ["90.4", 90],
    ["", 60],
    ["soon", 60],
  ])("%j gives %d minutes", (typed, minutes) => {
    expect(cadenceFrom(typed)).toBe(minutes);
  });
});
