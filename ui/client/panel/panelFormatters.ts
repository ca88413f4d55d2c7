// The panel's own texts that are computed: how long a process has run and why an
// upload was refused. Each takes the translate function so both languages share the rule.
import type { TranslateFunction } from "../i18n/types";

/** "under a minute", "12 min", "2 h 5 min". */
export function runningSince(startedAt: number, now: number, t: TranslateFunction): string {
  const minutes = Math.floor(Math.max(0, now - startedAt) / 60000);
  if (minutes < 1) return t("panel.proc.underMinute");
  if (minutes < 60) return `${minutes} min`;
  return `${Math.floor(minutes / 60)} h ${minutes % 60} min`;
}

const MIB = 1024 * 1024;

/** What the server's 413 means for the files sent: one file by name, several by count and total, in MiB with one decimal. */
export function uploadTooLarge(files: { name: string; size: number }[], t: TranslateFunction): string {
  const total = files.reduce((sum, file) => sum + file.size, 0);
  const mb = (total / MIB).toFixed(1);
  if (files.length === 1) return t("panel.upload.tooBigOne", { name: files[0]!.name, mb });
  return t("panel.upload.tooBigBatch", { count: files.length, mb });
}
