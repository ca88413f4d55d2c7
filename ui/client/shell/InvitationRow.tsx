import { useState } from "react";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { initials } from "./shellRows";
import { Button } from "../kit";

const text = (value: unknown) => (typeof value === "string" ? value : "");

/**
 * A team invitation in the inbox: who invites to which team, until when, and Join or
 * Decline. `onAnswer` resolves to null when the answer went through, else to the text
 * that says why not, which stays under the row.
 */
export function InvitationRow({ row, onAnswer }: { row: Readonly<Record<string, unknown>>; onAnswer: (answer: "join" | "decline") => Promise<string | null> }) {
  const t = useTranslate();
  const { locale } = useLocale();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const inviter = text(row.inviter_name);
  const team = text(row.team_name) || t("shell.fallback.team");
  const expires = Date.parse(text(row.expires_at));
  const date = Number.isFinite(expires) ? new Intl.DateTimeFormat(locale, { month: "short", day: "numeric" }).format(expires) : "";
  const answer = async (choice: "join" | "decline") => {
    setBusy(true);
    setError(null);
    const failure = await onAnswer(choice);
    setBusy(false);
    setError(failure);
  };
  return (
    <div className="shell-row shell-row--invitation" data-invitation={text(row.invitation_id)}>
      <span className="shell-row__avatar" aria-hidden="true">
        {initials(inviter, text(row.team_name))}
      </span>
      <span className="shell-row__body">
        <span className="shell-row__title">{t("teams.inbox.invitation.title", { inviter: inviter || t("shell.fallback.person"), team })}</span>
        <span className="shell-row__snippet">{t("teams.inbox.invitation.body", { date })}</span>
        <span className="shell-row__answers">
          <Button className="kit-btn--primary" disabled={busy} data-answer="join" onClick={() => void answer("join")}>
            {t("teams.inbox.invitation.join")}
          </Button>
          <Button disabled={busy} data-answer="decline" onClick={() => void answer("decline")}>
            {t("teams.inbox.invitation.decline")}
          </Button>
        </span>
        {error ? <span role="alert" className="shell-row__error">{error}</span> : null}
      </span>
      <span className="shell-row__tag">{t("teams.inbox.invitation.tag")}</span>
    </div>
  );
}
