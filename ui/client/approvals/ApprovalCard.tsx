// The full card of one approval. Everything an agent, a tool or a model wrote
// (the description, the reason, the message, the tool's own description) is
// drawn as text nodes only: this is where the user consents, and no markup of
// theirs may take part in it.
import { useEffect, useState } from "react";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import type { TranslateFunction } from "../i18n/types";
import { isPlainObject } from "../kit/isPlainObject";
import { useService } from "../services/useServices";
import {
  attachmentSize,
  cardKind,
  fieldLabel,
  isLongDescription,
  isPreviewedImage,
  orderedFields,
  shownValue,
  type ShownValue,
} from "./cardFields";
import type { ApprovalChoice, ApprovalRecord } from "./types";
import { Button } from "../kit";

const text = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);

export interface ApprovalCardProps {
  card: ApprovalRecord;
  /** "Reject" and "Approve" are offered. */
  decidable: boolean;
  busy: boolean;
  onDecide: (choice: ApprovalChoice) => void;
}

export function ApprovalCard({ card, decidable, busy, onDecide }: ApprovalCardProps) {
  const t = useTranslate();
  const kind = cardKind(card.tool_name, card.details);
  const note = text(card.details.note);
  return (
    <article className="approval-card" aria-label={t("approvals.cardLabel")} data-kind={kind}>
      <header className="approval-card__header">
        <h3 className="approval-card__summary">{card.description}</h3>
        {decidable && card.status === "pending" ? (
          <span className="approval-card__mode">{t(card.mode === "async" ? "approvals.mode.async" : "approvals.mode.sync")}</span>
        ) : null}
      </header>
      {kind === "message" ? <MessageDetails card={card} /> : null}
      {kind === "call" ? <CallDetails details={card.details} /> : null}
      {kind === "change" ? <ChangeDetails details={card.details} /> : null}
      {note !== undefined ? <p className="approval-card__note">{note}</p> : null}
      {decidable ? <DecisionButtons busy={busy} onDecide={onDecide} /> : null}
    </article>
  );
}

export function DecisionButtons({ busy, onDecide }: { busy: boolean; onDecide: (choice: ApprovalChoice) => void }) {
  const t = useTranslate();
  return (
    <div className="approval-card__actions">
      <Button className="approval-card__reject" disabled={busy} onClick={() => onDecide("reject")}>
        {t("approvals.reject")}
      </Button>
      <Button className="approval-card__approve" disabled={busy} onClick={() => onDecide("approve")}>
        {t("approvals.approve")}
      </Button>
    </div>
  );
}

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="approval-card__row">
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

function MessageDetails({ card }: { card: ApprovalRecord }) {
  const t = useTranslate();
  const { locale } = useLocale();
  const details = card.details;
  const from = text(details.from);
  const fromId = text(details.from_id);
  const to = text(details.to);
  const toId = text(details.to_id);
  const groupSize = typeof details.group_size === "number" ? details.group_size : undefined;
  const sendAt = text(details.send_at);
  const when = sendAt === undefined || Number.isNaN(Date.parse(sendAt)) ? undefined : new Intl.DateTimeFormat(locale, {
    weekday: "long",
    day: "numeric",
    month: "long",
    hour: "2-digit",
    minute: "2-digit",
    timeZoneName: "short",
  }).format(new Date(sendAt));
  const attachments = Array.isArray(details.attachments) ? details.attachments.filter(isPlainObject) : [];
  return (
    <dl className="approval-card__fields">
      {from !== undefined ? (
        <Row label={t("approvals.draft.from")}>{fromId !== undefined && fromId !== from ? `${from} (${fromId})` : from}</Row>
      ) : null}
      {to !== undefined ? (
        <Row label={t("approvals.draft.to")}>
          {groupSize !== undefined
            ? `${to} — ${t("approvals.draft.group", { count: groupSize })}`
            : toId !== undefined && toId !== to
              ? `${to} — ${toId}`
              : to}
        </Row>
      ) : null}
      {when !== undefined ? <Row label={t("approvals.draft.sendsAt")}>{when}</Row> : null}
      {typeof details.text === "string" ? (
        <Row label={t("approvals.draft.text")}>
          <span className="approval-card__message">{details.text}</span>
        </Row>
      ) : null}
      {attachments.length > 0 ? (
        <Row label={t("approvals.draft.attachments")}>
          <ul className="approval-card__attachments">
            {attachments.map((attachment) => (
              <Attachment
                key={String(attachment.index)}
                actionId={card.id}
                index={typeof attachment.index === "number" ? attachment.index : 0}
                name={text(attachment.name) ?? ""}
                size={attachment.size}
              />
            ))}
          </ul>
        </Row>
      ) : null}
    </dl>
  );
}

function Attachment({ actionId, index, name, size }: { actionId: string; index: number; name: string; size: unknown }) {
  const t = useTranslate();
  const files = useService("draftFiles");
  const image = isPreviewedImage(name);
  const [preview, setPreview] = useState<{ url?: string; failure?: string } | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    if (!image || files === undefined) return;
    let live = true;
    let url: string | undefined;
    files.draftAttachment(actionId, index).then(
      (blob: Blob) => {
        if (!live) return;
        url = URL.createObjectURL(blob);
        setPreview({ url });
      },
      (error: unknown) => live && setPreview({ failure: failureKey(error) }),
    );
    return () => {
      live = false;
      if (url !== undefined) URL.revokeObjectURL(url);
    };
  }, [actionId, index, image, files]);

  const sizeText = attachmentSize(size);
  return (
    <li className="approval-card__attachment">
      {image && preview?.url !== undefined ? <img src={preview.url} alt={name} className="approval-card__preview" /> : null}
      {image && preview === null && files !== undefined ? <span>{t("approvals.file.loading")}</span> : null}
      <span className="approval-card__file-name">{name}</span>
      {sizeText !== "" ? <span className="approval-card__file-size"> {sizeText}</span> : null}
      {!image && files !== undefined ? (
        <Button
          aria-label={t("approvals.file.downloadNamed", { name })}
          onClick={() => {
            setFailure(null);
            files.downloadDraftAttachment(actionId, index, name).catch((error: unknown) => setFailure(failureKey(error)));
          }}
        >
          {t("approvals.file.download")}
        </Button>
      ) : null}
      {preview?.failure !== undefined ? <span role="alert">{t(preview.failure)}</span> : null}
      {failure !== null ? <span role="alert">{t(failure)}</span> : null}
    </li>
  );
}

/** A file the server no longer has reads as gone; any other failure as not loaded. */
function failureKey(error: unknown): string {
  const status = typeof error === "object" && error !== null ? (error as { status?: unknown }).status : undefined;
  const message = error instanceof Error ? error.message : "";
  return status === 404 || /\b404\b/.test(message) ? "approvals.file.gone" : "approvals.file.failed";
}

function CallDetails({ details }: { details: Record<string, unknown> }) {
  const t = useTranslate();
  const { locale } = useLocale();
  const system = isPlainObject(details.connected_system) ? details.connected_system : {};
  const argumentsGiven = isPlainObject(details.arguments) ? details.arguments : {};
  const reason = text(argumentsGiven.reason);
  const rest = Object.fromEntries(Object.entries(argumentsGiven).filter(([key]) => !(key === "reason" && reason !== undefined)));
  const description = text(details.tool_description);
  const systemName = text(system.system) ?? "";
  const kindText = (value: unknown) =>
    value === "read" || value === "change" || value === "irreversible" ? t(`approvals.call.kind.${value}`) : text(value) ?? "—";
  return (
    <div className="approval-card__call">
      {reason !== undefined ? (
        <section>
          <h4>{t("approvals.call.why")}</h4>
          <p className="approval-card__reason">{reason}</p>
        </section>
      ) : null}
      <section>
        <h4>{t("approvals.call.title")}</h4>
        <dl className="approval-card__fields">
          <Row label={t("approvals.call.system")}>{text(system.system) ?? "—"}</Row>
          <Row label={t("approvals.call.kind")}>{kindText(system.kind)}</Row>
          <Row label={t("approvals.call.tool")}>{text(system.tool) ?? "—"}</Row>
          <Row label={t("approvals.call.startedBy")}>{text(system.started_by) ?? "—"}</Row>
          <Row label={t("approvals.call.mode")}>{text(system.mode) ?? "—"}</Row>
        </dl>
      </section>
      <section>
        <h4>{t("approvals.call.arguments")}</h4>
        {Object.keys(rest).length === 0 ? <p>{t("approvals.none")}</p> : <Value value={shownValue("", rest, t, locale)} />}
      </section>
      {description !== undefined ? <ToolDescription system={systemName} description={description} t={t} /> : null}
    </div>
  );
}

function ToolDescription({ system, description, t }: { system: string; description: string; t: TranslateFunction }) {
  const long = isLongDescription(description);
  const [open, setOpen] = useState(false);
  return (
    <section>
      <h4>{t("approvals.call.describes", { system })}</h4>
      <p className={long && !open ? "approval-card__description is-folded" : "approval-card__description"}>{description}</p>
      {long ? (
        <Button aria-expanded={open} onClick={() => setOpen(!open)}>
          {t(open ? "approvals.showLess" : "approvals.showAll")}
        </Button>
      ) : null}
    </section>
  );
}

function ChangeDetails({ details }: { details: Record<string, unknown> }) {
  const t = useTranslate();
  const current = isPlainObject(details.current) ? details.current : {};
  const proposed = isPlainObject(details.proposed) ? details.proposed : {};
  const cancels = proposed.cancelled === true;
  return (
    <div className="approval-card__change">
      <section>
        <h4>{t("approvals.now")}</h4>
        <Fields fields={current} />
      </section>
      <section>
        <h4>{t(cancels ? "approvals.after" : "approvals.changesTo")}</h4>
        {cancels ? (
          <p>{t(proposed.scope === "this_and_future" ? "approvals.cancelled.thisAndFuture" : "approvals.cancelled.one")}</p>
        ) : (
          <Fields fields={proposed} />
        )}
      </section>
    </div>
  );
}

function Fields({ fields }: { fields: Record<string, unknown> }) {
  const t = useTranslate();
  const { locale } = useLocale();
  const keys = orderedFields(fields);
  if (keys.length === 0) return <p>{t("approvals.nothingToShow")}</p>;
  return (
    <dl className="approval-card__fields">
      {keys.map((key) => (
        <Row key={key} label={fieldLabel(key, t)}>
          <Value value={shownValue(key, fields[key], t, locale)} />
        </Row>
      ))}
    </dl>
  );
}

function Value({ value }: { value: ShownValue }) {
  switch (value.kind) {
    case "text":
      return <span>{value.text}</span>;
    case "json":
      return <pre className="approval-card__json">{value.text}</pre>;
    case "list":
      return (
        <ul>
          {value.items.map((item, index) => (
            <li key={index}>
              <Value value={item} />
            </li>
          ))}
        </ul>
      );
    case "fields":
      return (
        <dl>
          {value.fields.map((field) => (
            <Row key={field.label} label={field.label}>
              <Value value={field.value} />
            </Row>
          ))}
        </dl>
      );
  }
}
