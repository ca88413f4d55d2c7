import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { apiClient } from "../api/apiClient";
import { WorkflowEditor } from "./WorkflowEditor";

let created: ReturnType<typeof vi.fn>;
let updated: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.spyOn(apiClient, "listWorkflows").mockResolvedValue({
    workflows: [{ id: "wf-cron", name: "Digest", trigger_type: "cron", trigger_config: { schedule: "0 8 * * *" }, steps: [{ prompt_template: "Go" }], enabled: true }],
  } as never);
  vi.spyOn(apiClient, "listProviders").mockResolvedValue({ providers: [{ id: "p1", name: "Local", models: ["m1", "m2"] }] } as never);
  vi.spyOn(apiClient, "getWorkflow").mockResolvedValue({ id: "wf-cron", name: "Digest", trigger_type: "cron", trigger_config: { schedule: "0 8 * * *", timezone: "UTC" }, steps: [{ prompt_template: "Go" }] } as never);
  vi.spyOn(apiClient, "getWorkflowRuns").mockResolvedValue({ runs: [] } as never);
  created = vi.spyOn(apiClient, "createWorkflow").mockResolvedValue({ id: "wf-new" } as never) as never;
  updated = vi.spyOn(apiClient, "updateWorkflow").mockResolvedValue({ id: "wf-cron" } as never) as never;
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const steps = () => screen.getAllByRole("listitem").filter((item) => item.hasAttribute("data-step"));
const type = (label: string, value: string, within_: HTMLElement = document.body) => fireEvent.change(within(within_).getByLabelText(label), { target: { value } });

describe("editing a workflow's steps", () => {
  test("three steps, moved and one removed, save as the body shown", async () => {
    render(<WorkflowEditor />);
    await act(async () => undefined);
    fireEvent.click(screen.getByRole("button", { name: "New Workflow" }));
    type("Prompt", "first");
    fireEvent.click(screen.getByRole("button", { name: "Add Step" }));
    type("Prompt", "second");
    type("Provider", "p1");
    type("Model", "m2");
    expect(screen.getByText("Available variables: {{trigger}}, {{step1}}, {{step1_message}}")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Add Step" }));
    type("Prompt", "third");
    type("Message to next step (optional)", "bye");
    // The third becomes the first; then the middle one goes.
    fireEvent.click(within(steps()[2]!).getByRole("button", { name: "Move up" }));
    fireEvent.click(within(steps()[1]!).getByRole("button", { name: "Move up" }));
    fireEvent.click(within(steps()[1]!).getByRole("button", { name: "Remove step" }));
    expect(within(steps()[0]!).queryByRole("button", { name: "Move up" })).toBeNull();
    expect(within(steps()[1]!).queryByRole("button", { name: "Move down" })).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save" })));
    expect(created).toHaveBeenCalledTimes(1);
    expect(JSON.stringify(created.mock.calls[0]![0])).toBe(
      JSON.stringify({
        name: "New Workflow",
        description: "",
        trigger_type: "manual",
        trigger_config: {},
        steps: [
          { name: "", prompt_template: "third", message_to_next: "bye" },
          { name: "", prompt_template: "second", message_to_next: "", provider_id: "p1", model: "m2" },
        ],
      }),
    );
  });

  test("switching a cron workflow to manual sends an empty trigger config", async () => {
    render(<WorkflowEditor />);
    await act(async () => undefined);
    fireEvent.click(screen.getByText("Digest"));
    await act(async () => undefined);
    expect((screen.getByLabelText("Cron expression (e.g. 0 8 * * *)") as HTMLInputElement).value).toBe("0 8 * * *");
    fireEvent.click(screen.getByRole("button", { name: "Manual" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save" })));
    expect(updated).toHaveBeenCalledWith("wf-cron", expect.objectContaining({ trigger_type: "manual", trigger_config: {} }));
  });

  test("a failed save is shown to the person", async () => {
    created.mockRejectedValue(new Error("422: A workflow needs a name"));
    render(<WorkflowEditor />);
    await act(async () => undefined);
    fireEvent.click(screen.getByRole("button", { name: "New Workflow" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save" })));
    expect(screen.getByRole("alert").textContent).toContain("A workflow needs a name");
  });

  test("deleting asks first, and a refused delete is shown and keeps the row", async () => {
    const remove = vi.spyOn(apiClient, "deleteWorkflow").mockRejectedValue(new Error("409: Workflow is running"));
    const ask = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    render(<WorkflowEditor />);
    await act(async () => undefined);
    fireEvent.click(screen.getByRole("button", { name: "Delete Digest" }));
    expect(ask).toHaveBeenCalledTimes(1);
    expect(remove).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Delete Digest" })));
    expect(remove).toHaveBeenCalledWith("wf-cron");
    expect(screen.getByRole("alert").textContent).toContain("Workflow is running");
    expect(screen.getByText("Digest")).toBeTruthy();
  });
});
