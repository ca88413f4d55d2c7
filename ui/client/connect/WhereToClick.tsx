import { useTranslate } from "../i18n/useTranslate";
import type { ConnectSurface, SignInProvider } from "./pendingConnect";

export interface WhereToClickProps {
  provider: SignInProvider;
  toolkit: string;
  surface: ConnectSurface;
  withCalendar: boolean;
  reconnecting: boolean;
}

const CONSENT: Record<string, { line: string; note?: string }> = {
  googledrive: { line: "connect.box.drive", note: "connect.box.driveNote" },
  googlecalendar: { line: "connect.box.calendar", note: "connect.box.calendarNote" },
  gmail: { line: "connect.box.gmail" },
};

/** Google's consent line as its window draws it: an empty box the person must tick. */
function UntickedBox({ text }: { text: string }) {
  const t = useTranslate();
  return (
    <figure className="where-to-click__box" aria-label={t("connect.box.aria")}>
      <span className="where-to-click__square" aria-hidden="true" />
      <figcaption>{text}</figcaption>
    </figure>
  );
}

/** Where to click in the provider's window, so the sign-in gives Ovra what it asks for. */
export function WhereToClick({ provider, toolkit, surface, withCalendar, reconnecting }: WhereToClickProps) {
  const t = useTranslate();
  if (provider === "google") {
    const consent = CONSENT[toolkit] ?? CONSENT.gmail!;
    return (
      <ol className="where-to-click">
        <li>{t("connect.where.google.account")}</li>
        <li>
          <strong>{t("connect.where.google.tick")}</strong> {t("connect.where.google.tickRest")}
          <UntickedBox text={t(consent.line)} />
          {consent.note ? <p className="where-to-click__note">{t(consent.note)}</p> : null}
          {toolkit === "gmail" ? (
            <>
              <p>{t("connect.where.google.personal")}</p>
              <UntickedBox text={t("connect.where.google.ongoing")} />
            </>
          ) : null}
        </li>
        <li>
          {t("connect.where.choose")} <strong>{t("connect.where.continue")}</strong>.
        </li>
      </ol>
    );
  }
  const calendarSurface = surface === "calendar" || surface === "team_calendar";
  return (
    <ol className="where-to-click">
      <li>{t("connect.where.microsoft.account")}</li>
      <li>
        {t("connect.where.choose")} <strong>{t("connect.where.accept")}</strong>. {t("connect.where.microsoft.once")}
        {calendarSurface ? (
          <>
            : <strong>{t("connect.where.microsoft.email")}</strong>.{reconnecting ? null : ` ${t("connect.step.also")}`}
          </>
        ) : withCalendar && toolkit === "outlook" ? (
          <>
            : <strong>{t("connect.step.both")}</strong>.
          </>
        ) : (
          "."
        )}
      </li>
      <li>
        {t("connect.step.need")} <strong>{t("connect.step.admin")}</strong>, {t("connect.step.ask")}
      </li>
    </ol>
  );
}
