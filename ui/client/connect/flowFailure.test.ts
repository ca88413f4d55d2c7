import { describe, expect, test } from "vitest";
import { translate } from "../i18n/translate";
import type { TranslateValues } from "../i18n/types";
import { flowFailureText } from "./flowFailure";

const en = (key: string, values?: TranslateValues) => translate("en", key, values);

describe("a failed sign-in's sentence", () => {
  test.each([
    ["missing_scopes", "google", "googledrive", "Google didn't give Ovra access to your files. In the Google window, tick the box “See, edit, create, and delete all of your Google Drive files”."],
    ["missing_scopes", "google", "gmail", "Google didn't give Ovra access to your email. In the Google window, tick the box “Read, compose, send … your email from Gmail”."],
    ["missing_scopes", "microsoft", "outlook", "Microsoft didn't give Ovra all the access it needs. Choose Accept on every permission."],
    ["denied", "google", "googlecalendar", "You chose not to allow access. In the Google window, tick the box “See, edit, share, and permanently delete all the calendars you can access using Google Calendar”."],
    ["denied", "microsoft", "one_drive", "You chose not to allow access. Choose Accept to let Ovra use this account."],
    ["expired", "google", "gmail", "The sign-in took too long. Start it again."],
    ["closed", "microsoft", "outlook", "The sign-in window was closed before it finished."],
    ["different_account", "google", "gmail", "You signed in with a different account than the one you're reconnecting."],
    ["start", "google", "gmail", "Ovra couldn't start the sign-in. Try again in a moment."],
    ["error", "google", "gmail", "Something went wrong finishing the sign-in. Try again in a moment."],
    ["constructor", "google", "gmail", "Something went wrong finishing the sign-in. Try again in a moment."],
  ] as const)("%s for %s %s", (reason, provider, toolkit, text) => {
    expect(flowFailureText({ reason, missingScopes: [] }, provider, toolkit, en)).toBe(text);
  });
});
