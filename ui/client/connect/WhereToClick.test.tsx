import { render } from "@testing-library/react";
import { expect, test } from "vitest";
import { WhereToClick, type WhereToClickProps } from "./WhereToClick";

const microsoft = (fields: Partial<WhereToClickProps>): WhereToClickProps => ({ provider: "microsoft", toolkit: "outlook", surface: "mail", withCalendar: false, reconnecting: false, ...fields });

test.each([
  [microsoft({ surface: "calendar" }), "Choose Accept. Microsoft asks once for everything, on one screen: it also asks for your email. Ovra adds only the calendar here; email is added under Email."],
  [microsoft({ surface: "calendar", reconnecting: true }), "Choose Accept. Microsoft asks once for everything, on one screen: it also asks for your email."],
  [microsoft({ withCalendar: true }), "Choose Accept. Microsoft asks once for everything, on one screen: your email and your calendar."],
  [microsoft({ toolkit: "one_drive", surface: "files" }), "Choose Accept. Microsoft asks once for everything, on one screen."],
])("the Microsoft window's second step reads as it should: %#", (props, text) => {
  const { container } = render(<WhereToClick {...props} />);
  expect(container.querySelectorAll("li")[1]!.textContent).toBe(text);
});

test.each([
  ["googledrive", ["See, edit, create, and delete all of your Google Drive files"]],
  ["gmail", ["Read, compose, send … your email from Gmail", "I want to allow ongoing access"]],
])("Google's %s sign-in draws the empty boxes to tick", (toolkit, boxes) => {
  const { container } = render(<WhereToClick provider="google" toolkit={toolkit} surface="mail" withCalendar={false} reconnecting={false} />);
  expect([...container.querySelectorAll("figcaption")].map((caption) => caption.textContent)).toEqual(boxes);
});
