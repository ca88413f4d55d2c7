import { useRef, useState, useSyncExternalStore } from "react";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { isPlainObject } from "../kit/isPlainObject";
import { truncate } from "../kit/format";
import { ApprovalCard, DecisionButtons } from "./ApprovalCard";
import { ApprovalStatusLine } from "./ApprovalStatusLine";
import { useApprovalStore } from "./approvalStoreContext";
import { barRows, repeatsPrevious, type BarRow } from "./barRows";
import { barOutcome } from "./outcome";
import type { ApprovalInboxItem, ApprovalsService } from "./types";
import { useApprovalTracker } from "./useApprovalTracker";
import { useWhatsappLabels } from "./useWhatsappLabels";
import { whatsappAccount, whatsappLine } from "./whatsappLine";
import { Button } from "../kit";

/** One of the desktop's own approvals, answered through the host rather than the server. */
export interface HostApprovalItem {
  id: string;
  summary: string;
  tag?: string;
  agent?: string;
  detail?: string;
  alwaysOffered: boolean;
  answer(answer: "deny" | "always" | "allow"): Promise<{ error?: string } | void>;
}

/** The scope of a conversation's inline approvals: the JSON of its key and id. */
export function approvalScope(conversationKey: string, conversationId: string): string {
  return JSON.stringify([conversationKey, conversationId]);
}

export interface InlineApprovalBarProps {
  scope: string;
  /** The conversation's approvals from the shell's inbox. */
  items: readonly ApprovalInboxItem[];
  hostItems?: readonly HostApprovalItem[];
  service: ApprovalsService | undefined;
  realtimeConnected?: boolean;
  onChange?: () => void;
  /** Where focus goes when the last row is dismissed. */
  composer?: React.RefObject<HTMLElement | null>;
}

export function InlineApprovalBar(props: InlineApprovalBarProps) {
  const t = useTranslate();
  const store = useApprovalStore();
  const entries = useSyncExternalStore(store.subscribe, store.snapshot);
  const rows = barRows(props.items, entries, props.scope, (id) => store.pending(id));
  const hostItems = props.hostItems ?? [];
  const list = useRef<HTMLDivElement>(null);
  const count = rows.length + hostItems.length;
  if (count === 0) return null;

  const focusAround = (index: number) => {
    const elements = [...(list.current?.querySelectorAll<HTMLElement>(".approval-bar__row") ?? [])];
    const firstButton = (row: HTMLElement | undefined) =>
      row ? [...row.querySelectorAll<HTMLButtonElement>("button")].find((button) => !button.disabled) : undefined;
    const target = firstButton(elements[index + 1]) ?? firstButton(elements[index - 1]) ?? props.composer?.current ?? undefined;
    target?.focus();
  };

  return (
    <div className="approval-bar" ref={list}>
      {count >= 3 ? <p className="approval-bar__count">{t("approvals.bar.count", { count })}</p> : null}
      {hostItems.map((host) => (
        <HostRow key={`host:${host.id}`} host={host} />
      ))}
      {rows.map((row, index) => (
        <ApprovalBarRow
          key={row.id}
          row={row}
          sameAsAbove={repeatsPrevious(row, rows[index - 1])}
          scope={props.scope}
          service={props.service}
          realtimeConnected={props.realtimeConnected}
          onChange={props.onChange}
          onDismissed={() => focusAround(hostItems.length + index)}
        />
      ))}
    </div>
  );
}

function HostRow({ host }: { host: HostApprovalItem }) {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const answer = async (choice: "deny" | "always" | "allow") => {
    setBusy(true);
    setError(null);
    try {
      const result = await host.answer(choice);
      if (result && typeof result.error === "string") setError(result.error || t("approvals.host.failed"));
    } catch {
      setError(t("approvals.host.failed"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="approval-bar__row approval-bar__row--host">
      <p className="approval-bar__summary">{host.summary}</p>
      {host.tag !== undefined ? <span className="approval-bar__tag">{host.tag}</span> : null}
      {host.agent !== undefined ? <span className="approval-bar__agent">{host.agent}</span> : null}
      {host.detail !== undefined ? (
        <Button aria-expanded={open} onClick={() => setOpen(!open)}>
          {t(open ? "approvals.less" : "approvals.details")}
        </Button>
      ) : null}
      {open && host.detail !== undefined ? <p className="approval-bar__detail">{host.detail}</p> : null}
      <div className="approval-bar__actions">
        <Button disabled={busy} onClick={() => void answer("deny")}>
          {t("approvals.host.deny")}
        </Button>
        {host.alwaysOffered ? (
          <Button disabled={busy} onClick={() => void answer("always")}>
            {t("approvals.host.always")}
          </Button>
        ) : null}
        <Button disabled={busy} onClick={() => void answer("allow")}>
          {t("approvals.host.allow")}
        </Button>
      </div>
      {error !== null ? <p role="alert">{error}</p> : null}
    </section>
  );
}

interface RowProps {
  row: BarRow;
  sameAsAbove: boolean;
  scope: string;
  service: ApprovalsService | undefined;
  realtimeConnected?: boolean;
  onChange?: () => void;
  onDismissed: () => void;
}

const text = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);

function ApprovalBarRow({ row, sameAsAbove, scope, service, realtimeConnected, onChange, onDismissed }: RowProps) {
  const t = useTranslate();
  const { locale } = useLocale();
  const tracker = useApprovalTracker({ id: row.id, service, onChange, item: row.item, scope, realtimeConnected });
  const [open, setOpen] = useState(false);
  const card = tracker.card ?? (tracker.entry?.redacted === true ? undefined : row.card);
  const labels = useWhatsappLabels(tracker.finished && whatsappAccount(card) !== null);
  const decidable = tracker.decidable && service !== undefined;
  const entry = tracker.entry;
  const readPossible = service !== undefined && !tracker.offline;
  const dismissable =
    tracker.finished ||
    (entry?.redacted === true && tracker.phase !== "checking") ||
    (entry?.choice !== undefined && !readPossible && tracker.phase !== "sending");

  const details = card?.details ?? {};
  const proposed = isPlainObject(details.proposed) ? details.proposed : {};
  const current = isPlainObject(details.current) ? details.current : {};
  const title = text(current.title) ?? text(proposed.title);
  const system = isPlainObject(details.connected_system) ? details.connected_system : undefined;
  const systemLine = system
    ? [text(system.system), text(system.tool), text(system.started_by)].filter((part) => part !== undefined).join(" · ")
    : "";
  const argumentsGiven = isPlainObject(details.arguments) ? details.arguments : {};
  const reason = text(argumentsGiven.reason);
  const repeats = text(proposed.repeats);
  const note = text(details.note);
  const outcome = tracker.finished ? barOutcome(entry, card) : null;
  const line = tracker.finished ? whatsappLine(card, labels, new Date(), locale, t) : null;

  return (
    <section className="approval-bar__row" data-approval={row.id} data-phase={tracker.phase ?? ""}>
      {card !== undefined ? (
        <>
          <p className="approval-bar__summary">{card.description}</p>
          {title !== undefined ? <p className="approval-bar__event">{truncate(title, 120)}</p> : null}
          {systemLine !== "" ? <p className="approval-bar__system">{truncate(systemLine, 160)}</p> : null}
          {reason !== undefined ? <p className="approval-bar__why">{t("approvals.bar.why", { reason })}</p> : null}
          {sameAsAbove ? <p className="approval-bar__repeat">{t("approvals.bar.repeat")}</p> : null}
          {repeats !== undefined ? <p className="approval-bar__repeats">{repeats}</p> : null}
          {note !== undefined ? <p className="approval-bar__note">{note}</p> : null}
          <Button aria-expanded={open} onClick={() => setOpen(!open)}>
            {t(open ? "approvals.less" : "approvals.details")}
          </Button>
          {open ? <ApprovalCard card={card} decidable={false} busy={tracker.busy} onDecide={() => {}} /> : null}
          {decidable ? <DecisionButtons busy={tracker.busy} onDecide={(choice) => tracker.settle(row.id, choice)} /> : null}
        </>
      ) : null}
      <div className="approval-bar__feedback">
        <ApprovalStatusLine tracker={tracker} />
        {outcome !== null ? (
          <p className="approval-bar__outcome" role="status" tabIndex={-1} ref={tracker.statusRef as React.RefObject<HTMLParagraphElement>}>
            {"key" in outcome ? t(outcome.key) : outcome.text}
          </p>
        ) : null}
        {line !== null ? <p className="approval-bar__whatsapp">{line}</p> : null}
        {dismissable ? (
          <Button
            className="approval-bar__dismiss"
            onClick={() => {
              onDismissed();
              tracker.dismiss();
            }}
          >
            {t("approvals.bar.dismiss")}
          </Button>
        ) : null}
      </div>
    </section>
  );
}
