import type { TranslateFunction } from "../i18n/types";
import type { FlowFailure } from "./connectionFlowMachine";
import type { SignInProvider } from "./pendingConnect";

// What Google's consent screen calls the box that gives each toolkit its access.
const GOOGLE_BOX: Record<string, { missing: string; box: string }> = {
  googledrive: { missing: "connect.failure.drive", box: "connect.box.drive" },
  googlecalendar: { missing: "connect.failure.calendar", box: "connect.box.calendar" },
  gmail: { missing: "connect.failure.gmail", box: "connect.box.gmail" },
};

const PLAIN_REASONS = new Set(["expired", "closed", "different_account", "start"]);

/** The sentence a failed sign-in shows, in the person's language. */
export function flowFailureText(failure: FlowFailure, provider: SignInProvider, toolkit: string, t: TranslateFunction): string {
  const google = provider === "google" ? GOOGLE_BOX[toolkit] : undefined;
  const tickTheBox = google ? t("connect.failure.google", { box: t(google.box) }) : null;
  switch (failure.reason) {
    case "missing_scopes":
      if (provider === "microsoft") return t("connect.failure.microsoft");
      return google ? `${t(google.missing)} ${tickTheBox}` : t("connect.failure.finish");
    case "denied":
      return `${t("connect.failure.denied")} ${tickTheBox ?? t("connect.failure.allow")}`;
    default:
      return PLAIN_REASONS.has(failure.reason) ? t(`connect.failure.${failure.reason}`) : t("connect.failure.finish");
  }
}
