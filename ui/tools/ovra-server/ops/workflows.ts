// Demo workflows with their runs, and the channel editor's reads and writes. A run made
// here finishes at once: each step "answers" with a line naming its prompt, so the
// history has something to show.
import { HttpFailure, isPlainObject, ok } from "../http";
import type { Call, Handler } from "../rest";
import type { Store } from "../store";

interface WorkflowStep {
  name?: string;
  provider_id?: string;
  model?: string;
  prompt_template: string;
  message_to_next?: string;
}

interface Workflow {
  id: string;
  name: string;
  description: string;
  enabled: boolean;
  trigger_type: "manual" | "cron" | "webhook";
  trigger_config: Record<string, string>;
  steps: WorkflowStep[];
}

interface StepRun {
  id: string;
  step_order: number;
  status: string;
  session_id: string | null;
  input: string;
  output: string;
  error: string | null;
}

interface Run {
  id: string;
  status: string;
  started_at: string;
  finished_at: string | null;
  error: string | null;
  step_runs: StepRun[];
}

interface WorkflowState {
  workflows: Workflow[];
  runs: Map<string, Run[]>;
  members: Map<string, string[]>;
  next: number;
}

const TRIGGERS = ["manual", "cron", "webhook"] as const;

function finishedRun(id: string, workflow: Workflow, startedAt: Date, trigger: string): Run {
  let input = trigger;
  const step_runs = workflow.steps.map((step, index) => {
    const output = `Done: ${step.prompt_template.slice(0, 60)}`;
    const run: StepRun = { id: `${id}-step-${index + 1}`, step_order: index + 1, status: "completed", session_id: `session-${id}-${index + 1}`, input, output, error: null };
    input = output;
    return run;
  });
  return { id, status: "completed", started_at: startedAt.toISOString(), finished_at: new Date(startedAt.getTime() + 3200).toISOString(), error: null, step_runs };
}

function initialState(): WorkflowState {
  const digest: Workflow = {
    id: "workflow-digest",
    name: "Morning digest",
    description: "Read the overnight mail and write a short digest.",
    enabled: true,
    trigger_type: "cron",
    trigger_config: { schedule: "0 8 * * *", timezone: "America/Mexico_City" },
    steps: [
      { name: "Gather", prompt_template: "List what arrived overnight: {{trigger}}", message_to_next: "Keep only what needs me today." },
      { name: "Write", provider_id: "provider-local", model: "llama3:8b", prompt_template: "Write a digest of {{step1}}. {{step1_message}}" },
    ],
  };
  const triage: Workflow = {
    id: "workflow-triage",
    name: "Inbox triage",
    description: "",
    enabled: false,
    trigger_type: "manual",
    trigger_config: {},
    steps: [{ prompt_template: "Sort these requests by urgency: {{trigger}}" }],
  };
  const failed: Run = { id: "run-digest-1", status: "failed", started_at: "2026-01-01T08:00:00.000Z", finished_at: "2026-01-01T08:00:02.000Z", error: "The model did not answer.", step_runs: [] };
  return {
    workflows: [digest, triage],
    runs: new Map([
      ["workflow-digest", [finishedRun("run-digest-2", digest, new Date("2026-01-02T08:00:00.000Z"), "12 new messages"), failed]],
      ["workflow-triage", []],
    ]),
    members: new Map([["channel-launch", ["agent-ovra", "agent-scout"]]]),
    next: 1,
  };
}

const states = new WeakMap<object, WorkflowState>();

function stateOf(store: Store): WorkflowState {
  let state = states.get(store.data);
  if (!state) {
    state = initialState();
    states.set(store.data, state);
  }
  return state;
}

function objectBody(call: Call): Record<string, unknown> {
  if (!isPlainObject(call.body)) throw new HttpFailure(422, "Expected a JSON object");
  return call.body;
}

function workflowOf(call: Call): Workflow {
  const found = stateOf(call.store).workflows.find((candidate) => candidate.id === call.params.workflow);
  if (!found) throw new HttpFailure(404, "Workflow not found");
  return found;
}

const optionalText = (value: unknown, what: string): string | undefined => {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw new HttpFailure(422, `${what} must be text`);
  return value;
};

/** The fields of a create or update, checked whole before anything is written. */
function workflowFields(call: Call): Omit<Workflow, "id" | "enabled"> {
  const body = objectBody(call);
  const name = typeof body.name === "string" ? body.name.trim() : "";
  if (name === "") throw new HttpFailure(422, "A workflow needs a name");
  if (!TRIGGERS.includes(body.trigger_type as Workflow["trigger_type"])) throw new HttpFailure(422, "trigger_type is manual, cron or webhook");
  const config = body.trigger_config ?? {};
  if (!isPlainObject(config)) throw new HttpFailure(422, "trigger_config must be an object");
  if (body.trigger_type === "cron" && (typeof config.schedule !== "string" || config.schedule.trim().split(/\s+/).length !== 5)) {
    throw new HttpFailure(422, "A cron trigger needs a schedule of five fields");
  }
  if (!Array.isArray(body.steps) || body.steps.length === 0) throw new HttpFailure(422, "A workflow needs at least one step");
  const steps = body.steps.map((raw, index) => {
    if (!isPlainObject(raw)) throw new HttpFailure(422, `Step ${index + 1} must be an object`);
    const step: WorkflowStep = { prompt_template: optionalText(raw.prompt_template, "prompt_template") ?? "" };
    for (const key of ["name", "provider_id", "model", "message_to_next"] as const) {
      const value = optionalText(raw[key], key);
      if (value !== undefined) step[key] = value;
    }
    return step;
  });
  const trigger_config = Object.fromEntries(Object.entries(config).filter((entry): entry is [string, string] => typeof entry[1] === "string"));
  return { name, description: optionalText(body.description, "description") ?? "", trigger_type: body.trigger_type as Workflow["trigger_type"], trigger_config, steps };
}

function channelOf(call: Call) {
  const channel = call.store.data.channels.find((candidate) => candidate.id === call.params.channel);
  if (!channel) throw new HttpFailure(404, "Channel not found");
  return channel;
}

function membersOf(call: Call, id: string): string[] {
  const members = stateOf(call.store).members;
  if (!members.has(id)) members.set(id, []);
  return members.get(id)!;
}

function channelFields(call: Call, partial: boolean): { name?: string; description?: string } {
  const body = objectBody(call);
  const fields: { name?: string; description?: string } = {};
  if (body.name !== undefined || !partial) {
    const name = typeof body.name === "string" ? body.name.trim() : "";
    if (name === "") throw new HttpFailure(422, "A channel needs a name");
    fields.name = name;
  }
  const description = optionalText(body.description, "description");
  if (description !== undefined) fields.description = description.trim();
  return fields;
}

export const workflowHandlers: Record<string, Handler> = {
  listWorkflows: (call) => ok({ workflows: stateOf(call.store).workflows }),
  getWorkflow: (call) => ok(workflowOf(call)),
  createWorkflow: (call) => {
    const state = stateOf(call.store);
    const workflow: Workflow = { id: `workflow-new-${state.next++}`, enabled: true, ...workflowFields(call) };
    state.workflows.push(workflow);
    state.runs.set(workflow.id, []);
    return { status: 201, body: workflow };
  },
  updateWorkflow: (call) => {
    const workflow = workflowOf(call);
    Object.assign(workflow, workflowFields(call));
    return ok(workflow);
  },
  deleteWorkflow: (call) => {
    const workflow = workflowOf(call);
    const state = stateOf(call.store);
    state.workflows = state.workflows.filter((candidate) => candidate !== workflow);
    state.runs.delete(workflow.id);
    return ok({ deleted: workflow.id });
  },
  toggleWorkflow: (call) => {
    const workflow = workflowOf(call);
    const enabled = objectBody(call).enabled;
    if (typeof enabled !== "boolean") throw new HttpFailure(422, "enabled must be true or false");
    workflow.enabled = enabled;
    return ok(workflow);
  },
  runWorkflow: (call) => {
    const workflow = workflowOf(call);
    const state = stateOf(call.store);
    const runs = state.runs.get(workflow.id) ?? [];
    const run = finishedRun(`run-${workflow.id}-${state.next++}`, workflow, new Date(), "Started by hand");
    state.runs.set(workflow.id, [run, ...runs]);
    return ok({ run_id: run.id, status: "running" });
  },
  getWorkflowRuns: (call) => ok({ runs: stateOf(call.store).runs.get(workflowOf(call).id) ?? [] }),

  getChannel: (call) => {
    const channel = channelOf(call);
    return ok({ ...channel, members: membersOf(call, channel.id) });
  },
  createChannel: (call) => {
    const fields = channelFields(call, false);
    const state = stateOf(call.store);
    const channel = { id: `channel-new-${state.next++}`, name: fields.name!, description: fields.description ?? "" };
    call.store.data.channels.push(channel);
    call.store.data.threads[channel.id] = [];
    return { status: 201, body: { ...channel, members: membersOf(call, channel.id) } };
  },
  updateChannel: (call) => {
    const channel = channelOf(call);
    Object.assign(channel, channelFields(call, true));
    return ok({ ...channel, members: membersOf(call, channel.id) });
  },
  archiveChannel: (call) => {
    const channel = channelOf(call);
    call.store.data.channels = call.store.data.channels.filter((candidate) => candidate !== channel);
    return ok({ archived: channel.id });
  },
  addChannelMember: (call) => {
    const channel = channelOf(call);
    const agentId = objectBody(call).agent_id;
    if (typeof agentId !== "string") throw new HttpFailure(422, "agent_id must be text");
    call.store.agent(agentId);
    const members = membersOf(call, channel.id);
    if (!members.includes(agentId)) members.push(agentId);
    return ok({ members });
  },
  removeChannelMember: (call) => {
    const channel = channelOf(call);
    const members = membersOf(call, channel.id);
    const index = members.indexOf(call.params.agent!);
    if (index < 0) throw new HttpFailure(404, "Not a member of this channel");
    members.splice(index, 1);
    return ok({ members });
  },
};
