import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { apiClient } from "../api/apiClient";
import { useStandInServer } from "../../tools/ovra-server/testing/standInServer";
import { AgentEditor, type AgentEditorApi } from "./AgentEditor";
import { KnowledgeEditor, type KnowledgeApi } from "./KnowledgeEditor";

const stand = useStandInServer({ clientTransport: true });

const AGENTS = [
  { id: "agent-ovra", name: "Ovra", is_default: true },
  { id: "agent-scout", name: "Scout" },
];

const sent = async (...operations: string[]) =>
  (await stand.server.controls.received()).requests.filter((request) => operations.includes(request.operation ?? "")).map((request) => request.operation);

function open(agentId: string, extra: Partial<Parameters<typeof AgentEditor>[0]> = {}) {
  const onSaved = vi.fn();
  render(<AgentEditor api={apiClient as unknown as AgentEditorApi} agentId={agentId} agents={AGENTS} onSaved={onSaved} onChanged={() => undefined} onDeleted={() => undefined} onClose={() => undefined} {...extra} />);
  return onSaved;
}

test("a failed save of the business details stops the save before the agent is sent", async () => {
  const onSaved = open("agent-scout");
  const city = await screen.findByDisplayValue("Guadalajara");
  fireEvent.change(city, { target: { value: "  " } });
  fireEvent.change(screen.getByLabelText("Name"), { target: { value: "Scout Two" } });
  await stand.server.controls.call("POST", "/received/clear");
  fireEvent.click(screen.getByText("Save"));
  await screen.findByText("This one is needed.");
  expect(await sent("updateTemplateFillins", "updateAgent")).toEqual(["updateTemplateFillins"]);
  expect(onSaved).not.toHaveBeenCalled();
  fireEvent.change(city, { target: { value: "Monterrey" } });
  fireEvent.click(screen.getByText("Save"));
  await waitFor(() => expect(onSaved).toHaveBeenCalledWith(expect.objectContaining({ name: "Scout Two" })));
  expect(await sent("updateTemplateFillins", "updateAgent")).toEqual(["updateTemplateFillins", "updateTemplateFillins", "updateAgent"]);
});

test("a check that fails on an advanced field opens Advanced and sends nothing", async () => {
  open("agent-scout");
  await screen.findByDisplayValue("Guadalajara");
  fireEvent.click(screen.getByText("Advanced"));
  fireEvent.change(screen.getByLabelText("Report-back limit", { exact: false }), { target: { value: "4.5" } });
  fireEvent.click(screen.getByText("Advanced"));
  expect(screen.queryByLabelText("Report-back limit", { exact: false })).toBeNull();
  await stand.server.controls.call("POST", "/received/clear");
  fireEvent.click(screen.getByText("Save"));
  expect((await screen.findAllByText("Use a whole number from 0 to 100, or leave it empty.")).length).toBeGreaterThan(0);
  expect(screen.getByLabelText("Report-back limit", { exact: false })).toBeTruthy();
  expect(await sent("updateTemplateFillins", "updateAgent")).toEqual([]);
});

test("a blank agent whose create answer was lost is looked up, not made twice", async () => {
  const made = { id: "agent-new-9", name: "Maya" };
  const api = {
    listCanonicalModels: async () => ({ canonicals: [] }),
    listProviders: async () => ({ providers: [] }),
    createAgent: vi.fn(async () => {
      throw new TypeError("Failed to fetch");
    }),
    listAgents: vi.fn(async () => [...AGENTS, made]),
  } as unknown as AgentEditorApi;
  const onSaved = open("new", { api });
  fireEvent.change(screen.getByLabelText("Name"), { target: { value: " Maya " } });
  fireEvent.click(screen.getByText("Create"));
  await waitFor(() => expect(onSaved).toHaveBeenCalledWith(made));
  expect(api.createAgent).toHaveBeenCalledTimes(1);
});

test("reading the agent again after it stops following its template leaves the model lists as they were read", async () => {
  open("agent-scout");
  await screen.findByDisplayValue("Guadalajara");
  fireEvent.click(screen.getByText(/^Stop following /));
  fireEvent.click(screen.getByText("Stop following"));
  await waitFor(() => expect(screen.queryByText(/^Stop following /)).toBeNull());
  await screen.findByLabelText("Name");
  expect((await sent("unlinkTemplate", "getAgent", "listCanonicalModels", "listProviders")).sort()).toEqual(["getAgent", "getAgent", "listCanonicalModels", "listProviders", "unlinkTemplate"]);
});

test("a document over the size cap cannot be saved", async () => {
  const api = { listAgentDocs: async () => ({ template: [], yours: [] }), createAgentDoc: vi.fn() } as unknown as KnowledgeApi;
  render(<KnowledgeEditor api={api} agentId="agent-ovra" onFormOpen={() => undefined} />);
  fireEvent.click(await screen.findByText("Add a document"));
  fireEvent.change(screen.getByLabelText("Title"), { target: { value: "Big" } });
  const text = screen.getByLabelText("What it says");
  fireEvent.change(text, { target: { value: "x".repeat(9_993) } });
  expect(screen.getByText(/10001 \/ 10000/)).toBeTruthy();
  expect((screen.getByText("Save document").closest("button") as HTMLButtonElement).disabled).toBe(true);
  fireEvent.change(text, { target: { value: "x".repeat(9_992) } });
  expect((screen.getByText("Save document").closest("button") as HTMLButtonElement).disabled).toBe(false);
});
