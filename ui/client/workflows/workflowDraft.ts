// A workflow being edited, as a value: the step list's edits are one reducer and the
// body sent to the server is built from its result alone.

export type TriggerType = "manual" | "cron" | "webhook";

export interface StepDraft {
  name: string;
  provider_id: string;
  model: string;
  prompt_template: string;
  message_to_next: string;
}

export interface WorkflowDraft {
  name: string;
  description: string;
  trigger_type: TriggerType;
  /** For cron: schedule and (once touched) timezone; other triggers send it empty. */
  trigger_config: { schedule?: string; timezone?: string };
  steps: StepDraft[];
  /** Index of the open step card, or null when all are closed. */
  open: number | null;
}

export const emptyStep = (): StepDraft => ({ name: "", provider_id: "", model: "", prompt_template: "", message_to_next: "" });

export const newDraft = (): WorkflowDraft => ({
  name: "New Workflow",
  description: "",
  trigger_type: "manual",
  trigger_config: {},
  steps: [emptyStep()],
  open: 0,
});

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** A stored workflow as an editable draft: missing optional fields read as empty text. */
export function draftOf(workflow: Record<string, unknown>): WorkflowDraft {
  const trigger = workflow.trigger_type === "cron" || workflow.trigger_type === "webhook" ? workflow.trigger_type : "manual";
  const config = workflow.trigger_config && typeof workflow.trigger_config === "object" ? (workflow.trigger_config as Record<string, unknown>) : {};
  const steps = Array.isArray(workflow.steps) ? workflow.steps.filter((step) => step && typeof step === "object") : [];
  return {
    name: text(workflow.name),
    description: text(workflow.description),
    trigger_type: trigger,
    trigger_config:
      trigger === "cron"
        ? { schedule: text(config.schedule), ...(typeof config.timezone === "string" ? { timezone: config.timezone } : {}) }
        : {},
    steps: (steps.length > 0 ? steps : [{}]).map((step: Record<string, unknown>) => ({
      name: text(step.name),
      provider_id: text(step.provider_id),
      model: text(step.model),
      prompt_template: text(step.prompt_template),
      message_to_next: text(step.message_to_next),
    })),
    open: 0,
  };
}

export type DraftAction =
  | { type: "field"; field: "name" | "description"; value: string }
  | { type: "trigger"; trigger: TriggerType }
  | { type: "cron"; field: "schedule" | "timezone"; value: string }
  | { type: "step"; index: number; field: "name" | "prompt_template" | "message_to_next" | "model"; value: string }
  | { type: "provider"; index: number; provider: string }
  | { type: "add" }
  | { type: "move"; index: number; by: -1 | 1 }
  | { type: "remove"; index: number }
  | { type: "toggle"; index: number }
  | { type: "load"; draft: WorkflowDraft };

export function draftReducer(draft: WorkflowDraft, action: DraftAction): WorkflowDraft {
  switch (action.type) {
    case "field":
      return { ...draft, [action.field]: action.value };
    case "trigger":
      return { ...draft, trigger_type: action.trigger, trigger_config: action.trigger === "cron" ? draft.trigger_config : {} };
    case "cron":
      return { ...draft, trigger_config: { ...draft.trigger_config, [action.field]: action.value } };
    case "step":
      return { ...draft, steps: draft.steps.map((step, index) => (index === action.index ? { ...step, [action.field]: action.value } : step)) };
    case "provider":
      // Another provider's models are other names: the chosen model goes with it.
      return {
        ...draft,
        steps: draft.steps.map((step, index) => (index === action.index ? { ...step, provider_id: action.provider, model: "" } : step)),
      };
    case "add":
      return { ...draft, steps: [...draft.steps, emptyStep()], open: draft.steps.length };
    case "move": {
      const to = action.index + action.by;
      if (to < 0 || to >= draft.steps.length || action.index < 0 || action.index >= draft.steps.length) return draft;
      const steps = [...draft.steps];
      [steps[action.index], steps[to]] = [steps[to]!, steps[action.index]!];
      const open = draft.open === action.index ? to : draft.open === to ? action.index : draft.open;
      return { ...draft, steps, open };
    }
    case "remove": {
      if (draft.steps.length <= 1 || action.index < 0 || action.index >= draft.steps.length) return draft;
      const steps = draft.steps.filter((_, index) => index !== action.index);
      let open = draft.open;
      if (open === action.index) open = null;
      else if (open !== null && open > action.index) open -= 1;
      return { ...draft, steps, open };
    }
    case "toggle":
      return { ...draft, open: draft.open === action.index ? null : action.index };
    case "load":
      return action.draft;
  }
}

/** The variables a step may use: the trigger's input, then each earlier step's output and hand-off. */
export function stepVariables(index: number): string[] {
  const names = ["{{trigger}}"];
  for (let step = 1; step <= index; step += 1) names.push(`{{step${step}}}`, `{{step${step}_message}}`);
  return names;
}

/** The body of a create or update: provider and model only where chosen. */
export function workflowBody(draft: WorkflowDraft): Record<string, unknown> {
  return {
    name: draft.name,
    description: draft.description,
    trigger_type: draft.trigger_type,
    trigger_config: draft.trigger_type === "cron" ? { ...draft.trigger_config } : {},
    steps: draft.steps.map((step) => ({
      name: step.name,
      prompt_template: step.prompt_template,
      message_to_next: step.message_to_next,
      ...(step.provider_id !== "" ? { provider_id: step.provider_id } : {}),
      ...(step.provider_id !== "" && step.model !== "" ? { model: step.model } : {}),
    })),
  };
}
