import { render, screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { TeamWelcome, type WelcomeFacts } from "./TeamWelcome";

const HOSTILE = "<img src=x onerror=alert(1)>";

test.each([
  ["**x**", HOSTILE],
  [HOSTILE, "**x**"],
])("names are put into the sentences as typed, never as markup or bold markers (team %s, agent %s)", (teamName, agentName) => {
  const facts: WelcomeFacts = { teamId: "t1", teamName, agent: { id: "a1", name: agentName }, noPlan: true, operator: "**Op**", inviter: HOSTILE };
  render(<TeamWelcome facts={facts} onClose={() => undefined} onWrite={() => undefined} />);
  const dialog = screen.getByRole("dialog");
  expect(dialog.querySelector("img")).toBeNull();
  // Only the catalog's own markers are bold: one part in each of the two facts.
  expect([...dialog.querySelectorAll("strong")].map((strong) => strong.textContent)).toEqual([`Talk to ${agentName}`, `${agentName} runs on the team's plan.`]);
  const facts_ = [...dialog.querySelectorAll("li")].map((item) => item.textContent);
  expect(facts_).toEqual([
    `Talk to ${agentName}, the team's agent, and to your teammates in the team's channels.`,
    `${agentName} runs on the team's plan. What it does for you is paid by ${teamName}, not by you.`,
    `Private agents of your own need a plan. Ask **Op**, or ${HOSTILE}, for one.`,
  ]);
  expect(screen.getByRole("heading", { level: 2 }).textContent).toBe(`You're in ${teamName}`);
  expect(screen.getByRole("button", { name: `Write to ${agentName}` })).toBeTruthy();
});
