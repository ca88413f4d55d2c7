import { act, fireEvent, render, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { TemplateGallery, type TemplateApi } from "./TemplateGallery";

const card = { slug: "notes", name: "Note taker", language: "en", type: "team", author: { name: "Harbor", kind: "community" } };
const made = { id: "agent-made", name: "Nora" };

function gallery(afterLoss: () => Promise<unknown>) {
  const api = {
    listTemplates: async () => [card],
    getTemplate: async () => ({ ...card, version: 1, agent_name: "Nora", fillins: [], needs: [], routine: [] }),
    estimateTemplate: async () => ({ runs: 0 }),
    getRoutine: async () => ({ template: [] }),
    createFromTemplate: vi.fn(async () => {
      throw new TypeError("Failed to fetch");
    }),
    listAgents: vi.fn(afterLoss),
  } as unknown as TemplateApi;
  const onCreated = vi.fn();
  render(<TemplateGallery api={api} agents={[{ id: "agent-ovra", name: "Ovra" }]} onCreated={onCreated} onWrite={() => undefined} onOpenSettings={() => undefined} onClose={() => undefined} />);
  return { api, onCreated };
}

async function createOnce() {
  fireEvent.click(await screen.findByText("Note taker"));
  fireEvent.click(await screen.findByText("Use this template"));
  fireEvent.click(await screen.findByText("Next: name and create"));
  fireEvent.click(await screen.findByText("Create Nora"));
}

test.each([
  ["the agent was made after all: it is reported, not made again", async () => [{ id: "agent-ovra", name: "Ovra" }, made], "Nora is ready", 1],
  ["it was not made: trying again is safe", async () => [{ id: "agent-ovra", name: "Ovra" }], "We couldn’t create it. Try again.", 0],
  ["the agents cannot be read: the person is told to look", async () => Promise.reject(new TypeError("offline")), "We couldn’t confirm whether it was created. Check your agents before trying again.", 0],
])("a create whose answer was lost looks at the agents first: %s", async (_, afterLoss, shown, reported) => {
  const { api, onCreated } = gallery(afterLoss);
  await createOnce();
  await screen.findByText(shown);
  expect(api.createFromTemplate).toHaveBeenCalledTimes(1);
  expect(onCreated).toHaveBeenCalledTimes(reported);
});

// The connect step says which needs would wait only once it knows what is connected: before
// the connections are read, none is missing; after, only those no active sign-in meets.
test.each([
  ["a calendar already connected", [{ toolkit: "googlecalendar", status: "active" }], false],
  ["nothing connected", [], true],
])("the connect step judges the needs only after reading the connections: %s", async (_, connections, skipOffered) => {
  let answer: (value: unknown) => void = () => undefined;
  const needs = [{ key: "cal", kind: "calendar", label: "Your calendar", why: "To book visits", required: true }];
  const api = {
    listTemplates: async () => [card],
    getTemplate: async () => ({ ...card, version: 1, agent_name: "Nora", fillins: [], needs, routine: [] }),
    estimateTemplate: async () => ({ runs: 0 }),
    getRoutine: async () => ({ template: [] }),
    listConnections: () => new Promise((resolve) => (answer = resolve)),
  } as unknown as TemplateApi;
  render(<TemplateGallery api={api} agents={[]} onCreated={() => undefined} onWrite={() => undefined} onOpenSettings={() => undefined} onClose={() => undefined} />);
  fireEvent.click(await screen.findByText("Note taker"));
  fireEvent.click(await screen.findByText("Use this template"));
  fireEvent.click(await screen.findByText("Next: connect"));
  await screen.findByText("Next: name and create");
  expect(screen.queryByText("Skip for now")).toBeNull();
  await act(async () => answer({ connections }));
  expect(screen.queryByText("Skip for now") !== null).toBe(skipOffered);
});
