import type { Message } from "./types";

/**
 * When "stop_agent" "discard" goes out for a retracted voice turn, in
 * milliseconds from the retraction: at once, 400 ms later, and 1200 ms after
 * that second one. The server may not have started the turn when the first
 * arrives, so the repeats catch a turn that starts late.
 */
export const RETRACT_STOP_AT_MS: readonly number[] = [0, 400, 1600];
export const RETRACT_DELETE_TRIES = 4;
export const RETRACT_DELETE_EVERY_MS = 250;
/** How many of the newest rows each try reads. */
export const RETRACT_DELETE_PAGE = 5;

/** What the voice turn sent, as the view remembers it. */
export interface VoiceTurn {
  requestId: string;
  text: string;
  /** The highest stored id held when the turn was sent; null when none was held. */
  highestHeldId: number | null;
}

function rowRequestId(row: Message): string | null {
  if (typeof row.request_id === "string" && row.request_id) return row.request_id;
  const fromMetadata = row.metadata?.request_id;
  return typeof fromMetadata === "string" && fromMetadata ? fromMetadata : null;
}

/**
 * The id of the row a retracted voice turn stored, in a page of the newest
 * rows, or null. A row that carries the turn's request id is it. Without one,
 * the newest user row with the same text may be, but only when it is newer
 * than everything held at the send and than every reply in the page, and does
 * not carry another send's request id: a row with the same words sent
 * elsewhere is never touched.
 */
export function retractedRowId(page: readonly Message[], turn: VoiceTurn): number | null {
  const stored = page.filter((row): row is Message & { id: number } => typeof row.id === "number");
  const exact = stored.find((row) => row.role === "user" && rowRequestId(row) === turn.requestId);
  if (exact) return exact.id;
  if (turn.highestHeldId === null) return null;
  const floor = Math.max(
    turn.highestHeldId,
    ...stored.filter((row) => row.role === "assistant").map((row) => row.id),
  );
  const candidates = stored
    .filter((row) => row.role === "user" && row.content === turn.text && row.id > floor && rowRequestId(row) === null)
    .sort((a, b) => b.id - a.id);
  return candidates[0]?.id ?? null;
}

export interface RetractionDeps {
  sendStop: () => void;
  /** False once a turn completed, "message_retracted" came or something new was sent. */
  stillStands: () => boolean;
  newestRows: (limit: number) => Promise<readonly Message[]>;
  deleteRow: (id: number) => Promise<unknown>;
  reload: () => void;
}

/**
 * Takes back a voice turn: repeats the discard while the retraction stands
 * and deletes the row the turn stored, trying again while the row has not
 * arrived yet. Returns a function that stops whatever is still to come.
 */
export function retractVoiceTurn(turn: VoiceTurn, deps: RetractionDeps): () => void {
  const timers: ReturnType<typeof setTimeout>[] = [];
  let ended = false;
  for (const at of RETRACT_STOP_AT_MS) {
    const stop = () => {
      if (!ended && (at === 0 || deps.stillStands())) deps.sendStop();
    };
    if (at === 0) stop();
    else timers.push(setTimeout(stop, at));
  }
  const attempt = async (left: number): Promise<void> => {
    if (ended) return;
    let target: number | null = null;
    try {
      target = retractedRowId(await deps.newestRows(RETRACT_DELETE_PAGE), turn);
    } catch {
      target = null;
    }
    if (ended) return;
    if (target !== null) {
      try {
        await deps.deleteRow(target);
      } finally {
        if (!ended) deps.reload();
      }
      return;
    }
    if (left > 1) timers.push(setTimeout(() => void attempt(left - 1), RETRACT_DELETE_EVERY_MS));
  };
  void attempt(RETRACT_DELETE_TRIES).catch(() => {});
  return () => {
    ended = true;
    for (const timer of timers) clearTimeout(timer);
  };
}
