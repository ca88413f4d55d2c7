// The panel's own texts that are computed: how long a process has run, why it stopped,
// what an upload did and why one was refused. Each takes the translate function so both
// languages share the rule.
import { StorageFullError, UploadError } from "../api/errors";
import { isPlainObject } from "../kit/isPlainObject";
import type { TranslateFunction } from "../i18n/types";
import { exitCode } from "../kit/format";

/** "under a minute", "12 min", "2 h 5 min". */
export function runningSince(startedAt: number, now: number, t: TranslateFunction): string {
  const minutes = Math.floor(Math.max(0, now - startedAt) / 60000);
  if (minutes < 1) return t("panel.proc.underMinute");
  if (minutes < 60) return `${minutes} min`;
  return `${Math.floor(minutes / 60)} h ${minutes % 60} min`;
}

export interface ProcessRow {
  process_id: string;
  command: string;
  kind?: string;
  where?: string;
  status?: string;
  started_at?: string | number | null;
  exit_code?: number | string | null;
  end_reason?: string | null;
}

const STOP_REASONS = new Set(["agent", "person", "folder", "deleted", "restart", "user", "paused", "idle", "limit", "task_ended"]);

/** The state column of a process row: running for how long, its exit code, or why it stopped. */
export function processState(row: ProcessRow, now: number, t: TranslateFunction): string {
  if (row.status === "running") {
    const started = row.started_at === null || row.started_at === undefined ? now : new Date(row.started_at).getTime();
    return t("panel.proc.running", { since: runningSince(Number.isFinite(started) ? started : now, now, t) });
  }
  if (row.status === "exited") return t("panel.proc.finished", { code: exitCode(row.exit_code) ?? "?" });
  if (row.end_reason && STOP_REASONS.has(row.end_reason)) return t("panel.proc.stopped", { reason: t(`panel.proc.reason.${row.end_reason}`) });
  return t("panel.proc.stoppedPlain");
}

const MIB = 1024 * 1024;

/** What the server's 413 means for the files sent: one file by name, several by count and total, in MiB with one decimal. */
export function uploadTooLarge(files: readonly { name: string; size: number }[], t: TranslateFunction): string {
  const total = files.reduce((sum, file) => sum + file.size, 0);
  const mb = (total / MIB).toFixed(1);
  if (files.length === 1) return t("panel.upload.tooBigOne", { name: files[0]!.name, mb });
  return t("panel.upload.tooBigBatch", { count: files.length, mb });
}

export interface UploadNotice {
  text: string;
  error: boolean;
}

const names = (value: unknown): { name: string; entry: Record<string, unknown> }[] =>
  Array.isArray(value)
    ? value.filter(isPlainObject).flatMap((entry) => (typeof entry.name === "string" ? [{ name: entry.name, entry }] : []))
    : [];

/**
 * What an upload's reply says about the files sent: those whose text was extracted (with
 * their pages), those refused for lack of room, and those the server neither kept nor
 * refused. Null when every file simply arrived, since then there is nothing to tell.
 */
export function uploadNotice(reply: unknown, sent: readonly string[], t: TranslateFunction): UploadNotice | null {
  const body = isPlainObject(reply) ? reply : {};
  const uploaded = names(body.uploaded);
  const refused = names(body.refused);
  const parts: string[] = [];
  const extracted = uploaded.filter(({ entry }) => typeof entry.extracted_pages === "number");
  if (extracted.length > 0) {
    parts.push(
      extracted
        .map(({ name, entry }) => t("panel.upload.extracted", { name, pages: t("panel.upload.pages", { count: entry.extracted_pages as number }) }))
        .join(" · "),
    );
  }
  if (refused.length > 0) {
    const message = refused[0]!.entry.message;
    const reason = typeof message === "string" && message.trim() !== "" ? message : t("panel.upload.noRoom");
    parts.push(t("panel.upload.notSaved", { reason, files: refused.map(({ name }) => name).join(", ") }));
  }
  const known = new Set([...uploaded, ...refused].map(({ name }) => name));
  const skipped = sent.filter((name) => !known.has(name));
  if (skipped.length > 0) parts.push(t("panel.upload.skipped", { count: skipped.length, files: skipped.join(", ") }));
  if (parts.length === 0) return null;
  return { text: parts.join(" "), error: refused.length > 0 || skipped.length > 0 };
}

/** A failed upload's notice, and whether the tree should still be read again (not after a refusal of size or room). */
export function uploadFailure(error: unknown, files: readonly { name: string; size: number }[], t: TranslateFunction): UploadNotice & { refresh: boolean } {
  if (error instanceof StorageFullError) return { text: error.message || t("panel.upload.noRoom"), error: true, refresh: false };
  if (error instanceof UploadError && error.status === 413) return { text: uploadTooLarge(files, t), error: true, refresh: false };
  const detail = error instanceof Error ? error.message : String(error);
  return { text: t("panel.upload.failed", { detail }), error: true, refresh: true };
}

/** The pulse's cadence from what was typed: whole minutes, at least five; anything that is not a number gives the hourly default. */
export function cadenceFrom(text: string): number {
  const minutes = text.trim() === "" ? NaN : Number(text);
  if (!Number.isFinite(minutes)) return 60;
  return Math.max(5, Math.round(minutes));
}
