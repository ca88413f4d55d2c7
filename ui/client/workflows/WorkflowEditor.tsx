import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { AllowanceRefusedError } from "../api/errors";
import { isPlainObject } from "../kit/isPlainObject";
import {
  Actions,
  Button,
  IconButton,
  IconChevronDown,
  IconChevronRight,
  IconChevronUp,
  IconClose,
  IconDelete,
  IconPlay,
  IconPlus,
  Select,
  Switch,
  TextArea,
  TextField,
} from "../kit";
import { errorText } from "../settings/settingsContext";
import { draftOf, draftReducer, newDraft, stepVariables, workflowBody, type TriggerType } from "./workflowDraft";

type Workflow = Record<string, unknown> & { id: string };
type Provider = { id: string; name: string; models: string[] };
type Run = Record<string, unknown> & { id: string };

const text = (value: unknown) => (typeof value === "string" ? value : "");
const TRIGGER_MARK: Record<string, string> = { manual: "▶", cron: "⏱", webhook: "↯" };
const STATUS_MARK: Record<string, string> = { completed: "✓", failed: "✗", running: "…" };

function workflowsOf(answer: unknown): Workflow[] {
  const list = isPlainObject(answer) && Array.isArray(answer.workflows) ? answer.workflows : [];
  return list.filter((item): item is Workflow => isPlainObject(item) && typeof item.id === "string");
}

/** Workflows: the list on the left, the chosen one's editor on the right. */
export function WorkflowEditor() {
  const [workflows, setWorkflows] = useState<Workflow[]>([]);
  const [selected, setSelected] = useState<string | "new" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [providers, setProviders] = useState<Provider[]>([]);

  const reload = useCallback(async () => {
    try {
      setWorkflows(workflowsOf(await apiClient.listWorkflows()));
    } catch (failure) {
      console.error("Loading workflows failed", failure);
    }
  }, []);
  useEffect(() => {
    void reload();
    apiClient.listProviders().then(
      (answer) => setProviders(Array.isArray(answer?.providers) ? (answer.providers as Provider[]) : []),
      (failure: unknown) => console.error("Loading providers failed", failure),
    );
  }, [reload]);

  const toggle = async (workflow: Workflow) => {
    setError(null);
    try {
      await apiClient.toggleWorkflow(workflow.id, workflow.enabled !== true);
      setWorkflows((current) => current.map((one) => (one.id === workflow.id ? { ...one, enabled: workflow.enabled !== true } : one)));
    } catch (failure) {
      setError(`Could not ${workflow.enabled === true ? "disable" : "enable"} "${text(workflow.name)}": ${errorText(failure)}`);
    }
  };
  const remove = async (workflow: Workflow) => {
    if (!window.confirm(`Delete the workflow "${text(workflow.name)}"? Its run history goes with it.`)) return;
    setError(null);
    try {
      await apiClient.deleteWorkflow(workflow.id);
      setWorkflows((current) => current.filter((one) => one.id !== workflow.id));
      if (selected === workflow.id) setSelected(null);
    } catch (failure) {
      setError(`Could not delete "${text(workflow.name)}": ${errorText(failure)}`);
    }
  };

  return (
    <div className="wf">
      <aside className="wf__list">
        <Actions align="between">
          <h3>Workflows</h3>
          <Button variant="primary" size="small" icon={IconPlus} onClick={() => setSelected("new")}>
            New Workflow
          </Button>
        </Actions>
        {error !== null ? (
          <p role="alert" className="wf__error">
            {error}
          </p>
        ) : null}
        {workflows.length === 0 ? <p className="wf__hint">No workflows yet</p> : null}
        <ul>
          {workflows.map((workflow) => {
            const count = Array.isArray(workflow.steps) ? workflow.steps.length : 0;
            const trigger = text(workflow.trigger_type) || "manual";
            return (
              <li key={workflow.id} className={selected === workflow.id ? "wf__row is-selected" : "wf__row"} data-workflow={workflow.id}>
                <Button variant="quiet" className="wf__open" active={selected === workflow.id} onClick={() => setSelected(workflow.id)}>
                  <span className="wf__name">
                    <span aria-hidden="true">{TRIGGER_MARK[trigger] ?? "▶"}</span> {text(workflow.name)}
                  </span>
                  <span className="wf__hint">
                    {count}
                    {count === 1 ? " step" : " steps"} · {trigger}
                  </span>
                </Button>
                <Switch aria-label={workflow.enabled === true ? "Disable" : "Enable"} checked={workflow.enabled === true} onCheckedChange={() => void toggle(workflow)} />
                <IconButton icon={IconDelete} label={`Delete ${text(workflow.name)}`} variant="quiet" onClick={() => void remove(workflow)} />
              </li>
            );
          })}
        </ul>
      </aside>
      <section className="wf__editor">
        {selected === null ? (
          <p className="wf__hint">Select or create a workflow</p>
        ) : (
          <WorkflowForm
            key={selected}
            id={selected === "new" ? null : selected}
            providers={providers}
            onSaved={(id) => {
              void reload();
              setSelected(id);
            }}
            onDelete={(workflow) => void remove(workflow)}
          />
        )}
      </section>
    </div>
  );
}

interface FormProps {
  id: string | null;
  providers: readonly Provider[];
  onSaved: (id: string) => void;
  onDelete: (workflow: Workflow) => void;
}

function WorkflowForm({ id, providers, onSaved, onDelete }: FormProps) {
  const [draft, dispatch] = useReducer(draftReducer, undefined, newDraft);
  const [saving, setSaving] = useState(false);
  const [running, setRunning] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [runs, setRuns] = useState<Run[]>([]);
  const [historyOpen, setHistoryOpen] = useState(false);
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
    },
    [],
  );

  const loadRuns = useCallback(async () => {
    if (id === null) return;
    try {
      const answer = await apiClient.getWorkflowRuns(id);
      const list = isPlainObject(answer) && Array.isArray(answer.runs) ? answer.runs : [];
      if (live.current) setRuns(list.filter((run): run is Run => isPlainObject(run) && typeof run.id === "string"));
    } catch (failure) {
      console.error("Loading runs failed", failure);
    }
  }, [id]);

  useEffect(() => {
    if (id === null) return;
    apiClient.getWorkflow(id).then(
      (answer) => live.current && isPlainObject(answer) && dispatch({ type: "load", draft: draftOf(answer) }),
      (failure: unknown) => console.error("Loading the workflow failed", failure),
    );
    void loadRuns();
  }, [id, loadRuns]);

  const save = async () => {
    setSaving(true);
    setNotice(null);
    try {
      const body = workflowBody(draft);
      if (id === null) {
        const created = await apiClient.createWorkflow(body);
        const newId = isPlainObject(created) && typeof created.id === "string" ? created.id : null;
        if (newId !== null) onSaved(newId);
      } else {
        await apiClient.updateWorkflow(id, body);
        onSaved(id);
      }
    } catch (failure) {
      if (live.current) setNotice(`Could not save the workflow: ${errorText(failure)}`);
    } finally {
      if (live.current) setSaving(false);
    }
  };
  const run = async () => {
    if (id === null) return;
    setRunning(true);
    setNotice(null);
    try {
      await apiClient.runWorkflow(id);
      setTimeout(() => {
        if (!live.current) return;
        void loadRuns();
        setHistoryOpen(true);
      }, 2000);
    } catch (failure) {
      if (failure instanceof AllowanceRefusedError) setNotice(failure.message);
      else console.error("Running the workflow failed", failure);
    } finally {
      if (live.current) setRunning(false);
    }
  };

  const trigger = (value: TriggerType, label: string) => (
    <Button key={value} variant="secondary" size="small" active={draft.trigger_type === value} aria-pressed={draft.trigger_type === value} onClick={() => dispatch({ type: "trigger", trigger: value })}>
      {label}
    </Button>
  );

  return (
    <div className="wf__form">
      <header className="wf__header">
        <TextField aria-label="Workflow name" value={draft.name} onChange={(event) => dispatch({ type: "field", field: "name", value: event.target.value })} />
        {id !== null ? (
          <>
            <Button variant="secondary" icon={IconPlay} busy={running} disabled={running} onClick={() => void run()}>
              {running ? "Running..." : "Run"}
            </Button>
            <IconButton icon={IconDelete} label="Delete workflow" variant="quiet" onClick={() => onDelete({ id, name: draft.name })} />
          </>
        ) : null}
        <Button variant="primary" busy={saving} disabled={saving} onClick={() => void save()}>
          {saving ? "Saving..." : "Save"}
        </Button>
      </header>
      {notice !== null ? (
        <p role="alert" className="wf__error">
          {notice}
        </p>
      ) : null}
      <TextArea label="Description (optional)" rows={2} value={draft.description} onChange={(event) => dispatch({ type: "field", field: "description", value: event.target.value })} />
      <fieldset className="wf__trigger">
        <legend>Trigger</legend>
        <Actions align="start">
          {trigger("manual", "Manual")}
          {trigger("cron", "Cron")}
          {trigger("webhook", "Webhook")}
        </Actions>
        {draft.trigger_type === "cron" ? (
          <>
            <TextField label="Cron expression (e.g. 0 8 * * *)" value={draft.trigger_config.schedule ?? ""} onChange={(event) => dispatch({ type: "cron", field: "schedule", value: event.target.value })} />
            <TextField
              label="Timezone (default: America/Mexico_City)"
              placeholder="America/Mexico_City"
              value={draft.trigger_config.timezone ?? ""}
              onChange={(event) => dispatch({ type: "cron", field: "timezone", value: event.target.value })}
            />
          </>
        ) : null}
        {draft.trigger_type === "webhook" ? (
          id !== null ? (
            <div className="wf__hint">
              <code>{`/api/workflows/${id}/run`}</code>
              <p>A POST to this address starts a run. Keep it behind the server's own protection; never hand your personal API key to an outside caller.</p>
            </div>
          ) : (
            <p className="wf__hint">Save the workflow first to get the webhook URL.</p>
          )
        ) : null}
      </fieldset>
      <h4>Steps</h4>
      <ol className="wf__steps">
        {draft.steps.map((step, index) => {
          const provider = providers.find((candidate) => candidate.id === step.provider_id);
          const open = draft.open === index;
          return (
            <li key={index} className="wf__step" data-step={index + 1}>
              <div className="wf__step-head">
                <span aria-hidden="true" className="wf__grip">⋮⋮</span>
                <span className="wf__number">{index + 1}</span>
                <span className="wf__name">{step.name || `Step ${index + 1}`}</span>
                {step.provider_id !== "" && step.model !== "" ? <span className="wf__hint">{step.model}</span> : null}
                {index > 0 ? <IconButton icon={IconChevronUp} label="Move up" size="small" variant="quiet" onClick={() => dispatch({ type: "move", index, by: -1 })} /> : null}
                {index < draft.steps.length - 1 ? <IconButton icon={IconChevronDown} label="Move down" size="small" variant="quiet" onClick={() => dispatch({ type: "move", index, by: 1 })} /> : null}
                {draft.steps.length > 1 ? <IconButton icon={IconClose} label="Remove step" size="small" variant="quiet" onClick={() => dispatch({ type: "remove", index })} /> : null}
                <IconButton icon={open ? IconChevronDown : IconChevronRight} label={open ? "Close step" : "Open step"} size="small" variant="quiet" aria-expanded={open} onClick={() => dispatch({ type: "toggle", index })} />
              </div>
              {open ? (
                <div className="wf__step-body">
                  <TextField label="Step name (optional)" value={step.name} onChange={(event) => dispatch({ type: "step", index, field: "name", value: event.target.value })} />
                  <Select label="Provider" value={step.provider_id} onChange={(event) => dispatch({ type: "provider", index, provider: event.target.value })}>
                    <option value="">Default provider</option>
                    {providers.map((candidate) => (
                      <option key={candidate.id} value={candidate.id}>
                        {candidate.name}
                      </option>
                    ))}
                  </Select>
                  <Select label="Model" value={step.model} disabled={!provider} onChange={(event) => dispatch({ type: "step", index, field: "model", value: event.target.value })}>
                    <option value="">Default model</option>
                    {(provider?.models ?? []).map((model) => (
                      <option key={model} value={model}>
                        {model}
                      </option>
                    ))}
                  </Select>
                  <TextArea label="Prompt" rows={4} placeholder="Enter the prompt for this step..." value={step.prompt_template} onChange={(event) => dispatch({ type: "step", index, field: "prompt_template", value: event.target.value })} />
                  {index > 0 ? <p className="wf__hint">Available variables: {stepVariables(index).join(", ")}</p> : null}
                  <TextArea
                    label="Message to next step (optional)"
                    rows={2}
                    placeholder="Handoff context for the next step (supports variables)..."
                    value={step.message_to_next}
                    onChange={(event) => dispatch({ type: "step", index, field: "message_to_next", value: event.target.value })}
                  />
                </div>
              ) : null}
            </li>
          );
        })}
      </ol>
      <Button variant="secondary" icon={IconPlus} onClick={() => dispatch({ type: "add" })}>
        Add Step
      </Button>
      {id !== null ? (
        <section className="wf__history">
          <Button
            variant="quiet"
            icon={historyOpen ? IconChevronDown : IconChevronRight}
            aria-expanded={historyOpen}
            onClick={() => {
              if (!historyOpen) void loadRuns();
              setHistoryOpen(!historyOpen);
            }}
          >
            Run History
          </Button>
          {historyOpen ? runs.length === 0 ? <p className="wf__hint">No runs yet. Click Run to execute the workflow.</p> : <RunList runs={runs} /> : null}
        </section>
      ) : null}
    </div>
  );
}

function duration(run: Run): string | null {
  const start = Date.parse(text(run.started_at));
  const end = Date.parse(text(run.finished_at));
  if (Number.isNaN(start) || Number.isNaN(end)) return null;
  return `${Math.round((end - start) / 1000)}s`;
}

function RunList({ runs }: { runs: readonly Run[] }) {
  const [open, setOpen] = useState<string | null>(null);
  return (
    <ul className="wf__runs">
      {runs.map((run) => {
        const status = text(run.status) || "unknown";
        const started = Date.parse(text(run.started_at));
        const steps = Array.isArray(run.step_runs) ? run.step_runs.filter(isPlainObject) : [];
        return (
          <li key={run.id} className="wf__run" data-run={run.id} data-status={status}>
            <Button variant="quiet" size="small" aria-expanded={open === run.id} onClick={() => setOpen(open === run.id ? null : run.id)}>
              <span aria-hidden="true">{STATUS_MARK[status] ?? "•"}</span> {status} {Number.isNaN(started) ? "" : new Date(started).toLocaleString()} {duration(run) ?? ""}
            </Button>
            {open === run.id ? (
              <div className="wf__run-body">
                {text(run.error) ? <p className="wf__error">{text(run.error)}</p> : null}
                {steps.map((step, index) => (
                  <div key={text(step.id) || index} className="wf__step-run">
                    <span aria-hidden="true">{STATUS_MARK[text(step.status)] ?? "•"}</span> Step {typeof step.step_order === "number" ? step.step_order : index + 1}
                    {text(step.session_id) ? (
                      <span className="wf__session" title={`Session: ${text(step.session_id)}`}>
                        session
                      </span>
                    ) : null}
                    <details>
                      <summary>Input</summary>
                      <pre>{text(step.input)}</pre>
                    </details>
                    <details>
                      <summary>Output</summary>
                      <pre>{text(step.output)}</pre>
                    </details>
                    {text(step.error) ? <p className="wf__error">{text(step.error)}</p> : null}
                  </div>
                ))}
              </div>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}
