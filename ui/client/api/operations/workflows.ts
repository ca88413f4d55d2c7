import { op, operation, type Body, type Id } from "../operation";
import type { Improvements } from "../types";

/** Workflows and their runs; the skill reviewer's improvements. */
export const workflowOperations = {
  listWorkflows: op("listWorkflows", () => ({})),
  createWorkflow: op("createWorkflow", (body: Body) => ({ body })),
  getWorkflow: op("getWorkflow", (id: Id) => ({ parameters: [id] })),
  updateWorkflow: op("updateWorkflow", (id: Id, body: Body) => ({ parameters: [id], body })),
  deleteWorkflow: op("deleteWorkflow", (id: Id) => ({ parameters: [id] })),
  toggleWorkflow: op("toggleWorkflow", (id: Id, enabled: boolean) => ({ parameters: [id], body: { enabled } })),
  runWorkflow: op("runWorkflow", (id: Id) => ({ parameters: [id] })),
  getWorkflowRuns: op("getWorkflowRuns", (id: Id) => ({ parameters: [id] })),
  getWorkflowRun: op("getWorkflowRun", (id: Id, runId: Id) => ({ parameters: [id, runId] })),
  listImprovements: operation<Improvements>()("listImprovements", () => ({})),
  getImprovement: op("getImprovement", (id: Id) => ({ parameters: [id] })),
  revertImprovement: op("revertImprovement", (id: Id) => ({ parameters: [id] })),
};
