import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { expect, test } from "vitest";
import { ServicesProvider } from "../services/ServicesProvider";
import type { ServicesMap } from "../services/servicesMap";
import { IncidentReport } from "./IncidentReport";
import { PromptViewer } from "./PromptViewer";

test("an incident report is saved only once something is written, and shows where it went or why it failed", async () => {
  const calls: unknown[][] = [];
  let fail = true;
  const services = {
    incidents: {
      reportIncident: async (...args: unknown[]) => {
        calls.push(args);
        if (fail) throw new Error("disk full");
        return { path: "/var/incidents/42.tar" };
      },
    },
  } as unknown as ServicesMap;
  render(
    <ServicesProvider services={services}>
      <IncidentReport sessionId="s1" onClose={() => {}} />
    </ServicesProvider>,
  );
  const save = screen.getByText("Save report") as HTMLButtonElement;
  expect(save.disabled).toBe(true);
  fireEvent.change(screen.getAllByRole("textbox")[1]!, { target: { value: " the real answer " } });
  fireEvent.click(save);
  await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("disk full"));
  fail = false;
  fireEvent.click(save);
  await waitFor(() => expect(screen.getByRole("status").textContent).toContain("/var/incidents/42.tar"));
  expect(calls).toEqual([
    ["s1", { note: "", expected: "the real answer" }],
    ["s1", { note: "", expected: "the real answer" }],
  ]);
});

test.each([
  ["a prompt that cannot be fetched", async () => Promise.reject(new Error("404")), "No prompt was recorded for this message."],
  ["no prompt", async () => ({}), "No prompt was recorded for this message."],
  [
    "a prompt of two rounds",
    async () => ({ model: "demo-large", rounds: [{ messages: [{ role: "user", content: "hi" }] }, { retry: true, messages: [] }], tools: [{ name: "x" }] }),
    "demo-large · 2 rounds · 1 tool",
  ],
])("the prompt viewer with %s", async (_what, getMessagePrompt, expected) => {
  const services = { prompts: { getMessagePrompt } } as unknown as ServicesMap;
  let closed = false;
  const { container } = render(
    <ServicesProvider services={services}>
      <PromptViewer sessionId="s1" messageId={7} onClose={() => (closed = true)} />
    </ServicesProvider>,
  );
  await waitFor(() => expect(container.ownerDocument.body.textContent).toContain(expected));
  fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
  expect(closed).toBe(true);
});
