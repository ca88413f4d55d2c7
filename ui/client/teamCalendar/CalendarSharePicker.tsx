import { useState } from "react";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Radio } from "../kit";
import { saveFailureText, servesCustomers, type Share, type SharedCalendar } from "./model";
import type { TeamCalendarApi } from "./teamCalendarApi";

export interface CalendarSharePickerProps {
  api: TeamCalendarApi;
  connectionId: string;
  calendars: readonly SharedCalendar[];
  agentName: string;
  managerName: string;
  /** "new" right after a sign-in (everything starts not shared); "edit" starts from the current choices. */
  mode: "new" | "edit";
  /** After a new sign-in: the account signed in with. */
  address?: string;
  /** The calendar customers book into, to warn before sharing less of it. */
  bookableCalendarId?: string | null;
  /** Whether cancelling signs the new connection out again (after a new sign-in, unless said otherwise). */
  signOutOnCancel?: boolean;
  onSaved: (sharedCount: number) => void;
  /** "Cancel and sign out" after a new sign-in, "Cancel" when editing. */
  onCancel: () => void;
}

const NARROWER: Record<Share, number> = { off: 0, busy: 1, shared: 2 };

/** Which of a person's calendars a team agent may use, and how much of each. */
export function CalendarSharePicker(props: CalendarSharePickerProps) {
  const t = useTranslate();
  const [shares, setShares] = useState<Record<string, Share>>(() =>
    Object.fromEntries(props.calendars.map((calendar) => [calendar.id, props.mode === "new" ? "off" : calendar.share])),
  );
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const agent = props.agentName;
  const count = Object.values(shares).filter((share) => share !== "off").length;
  const booked = props.calendars.find((calendar) => calendar.id === props.bookableCalendarId) ?? props.calendars.find(servesCustomers);
  const narrowed =
    props.mode === "edit" && booked && servesCustomers(booked) && NARROWER[shares[booked.id] ?? "off"] < NARROWER[booked.share] ? booked : null;

  const save = async () => {
    setSaving(true);
    setFailure(null);
    try {
      await props.api.setShare(props.connectionId, shares);
      props.onSaved(count);
    } catch (error) {
      setFailure(saveFailureText(error, t));
    } finally {
      setSaving(false);
    }
  };

  const submitLabel = count === 0 ? t("teamCalendar.share.submitNone") : props.mode === "edit" ? t("teamCalendar.share.save") : t("teamCalendar.share.submit", { count, agent });

  return (
    <section className="team-calendar-share">
      {props.mode === "new" ? (
        <>
          {props.address ? <p className="team-calendar-share__account">{t("teamCalendar.share.signedInAs", { address: props.address })}</p> : null}
          <h3>{t("teamCalendar.share.which", { agent })}</h3>
        </>
      ) : (
        <h3>{t("teamCalendar.share.title", { agent })}</h3>
      )}
      <p>{t("teamCalendar.share.intro", { agent })}</p>
      <ul className="team-calendar-share__calendars">
        {props.calendars.map((calendar) => (
          <li key={calendar.id} className="team-calendar-share__calendar">
            <fieldset>
              <legend>
                <span className="team-calendar__swatch" style={{ background: calendar.color || undefined }} aria-hidden="true" />
                {calendar.name}
              </legend>
              {(["off", "busy", "shared"] as const).map((share) => (
                <Radio
                  key={share}
                  name={`share-${calendar.id}`}
                  checked={shares[calendar.id] === share}
                  onCheckedChange={(checked) => checked && setShares((current) => ({ ...current, [calendar.id]: share }))}
                  label={share === "shared" && calendar.read_only ? t("teamCalendar.share.sharedReadOnly") : t(`teamCalendar.share.${share}`)}
                  hint={share === "shared" && calendar.read_only ? t("teamCalendar.share.readOnlyHint", { agent }) : undefined}
                />
              ))}
            </fieldset>
          </li>
        ))}
      </ul>
      <dl className="team-calendar-share__legend">
        <dt>{t("teamCalendar.share.legend.shared")}</dt>
        <dd>{t("teamCalendar.share.legend.sharedBody", { agent, manager: props.managerName })}</dd>
        <dt>{t("teamCalendar.share.legend.busy")}</dt>
        <dd>{t("teamCalendar.share.legend.busyBody", { agent })}</dd>
      </dl>
      {narrowed ? (
        <p className="team-calendar__warning" role="status">
          {t("teamCalendar.share.narrowWarning", { calendar: narrowed.name, manager: props.managerName })}
        </p>
      ) : null}
      {failure ? (
        <p className="team-calendar__failure" role="alert">
          {failure}
        </p>
      ) : null}
      <Actions>
        <Button variant="secondary" onClick={props.onCancel} disabled={saving}>
          {(props.signOutOnCancel ?? props.mode === "new") ? t("teamCalendar.share.cancelSignOut") : t("teamCalendar.common.cancel")}
        </Button>
        <Button variant="primary" onClick={() => void save()} disabled={count === 0 || saving}>
          {saving ? t("teamCalendar.common.saving") : submitLabel}
        </Button>
      </Actions>
    </section>
  );
}
