import { useEffect, useMemo, useRef, useState } from "react";
import { apiClient } from "../api/apiClient";
import { Actions, Button, Checkbox, Dialog, IconButton, IconChevronDown, IconChevronUp, IconDelete, IconPlus, Select, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { errorText } from "../settings/settingsContext";
import type { EdgeComputer } from "./modelRules";
import { ANYONE_ELSE, isUnreadable, LatestCheck, MEMORY_MODES, moveRule, newRule, problemsOf, saveMessage, withAgents, type Memory, type VoiceRule } from "./voiceRules";

interface Named {
  id: string;
  name: string;
}

const named = (answer: unknown, member: string): Named[] => {
  const value = isPlainObject(answer) ? answer[member] : answer;
  return (Array.isArray(value) ? value.filter(isPlainObject) : []).map((item) => ({ id: String(item.id ?? ""), name: String(item.name ?? item.id ?? "") }));
};

function readRules(value: unknown): VoiceRule[] {
  if (!Array.isArray(value)) return [];
  return value.map((rule): VoiceRule => {
    if (isPlainObject(rule) && typeof rule.who === "string") {
      if (rule.ignore === true) return { who: rule.who, ignore: true };
      const answer = rule.answer;
      if (isPlainObject(answer) && Array.isArray(answer.agents)) {
        const agents = answer.agents.map(String);
        const memory = (["normal", "off_record", "fresh"] as const).find((mode) => mode === answer.memory) ?? "normal";
        return { who: rule.who, answer: { agents, default: typeof answer.default === "string" ? answer.default : (agents[0] ?? ""), memory } };
      }
    }
    if (isPlainObject(rule) && "raw" in rule) return { raw: rule.raw, problem: String(rule.problem ?? "") };
    return { raw: rule, problem: "" };
  });
}

/** Who a computer answers by voice, and how: the first rule that matches decides. */
export function VoiceRulesEditor({ computer, onClose }: { computer: EdgeComputer; onClose: () => void }) {
  const [profiles, setProfiles] = useState<Named[] | null>(null);
  const [agents, setAgents] = useState<Named[]>([]);
  const [rules, setRules] = useState<VoiceRule[]>([]);
  const [idle, setIdle] = useState("10");
  const [line, setLine] = useState<string | null>(null);
  const [problems, setProblems] = useState<string[]>([]);
  const [checking, setChecking] = useState(false);
  const [saved, setSaved] = useState(false);
  const [saving, setSaving] = useState(false);
  const rulesRef = useRef(rules);
  rulesRef.current = rules;

  const checker = useMemo(
    () =>
      new LatestCheck<VoiceRule[], unknown>(
        (sent) => apiClient.checkVoiceRules(computer.id, sent),
        (answer) => setProblems(answer === null ? [] : problemsOf(answer, rulesRef.current.length)),
        setChecking,
      ),
    [computer.id],
  );
  useEffect(() => () => checker.stop(), [checker]);

  useEffect(() => {
    let live = true;
    Promise.all([apiClient.listVoiceProfiles(), apiClient.listAgents()]).then(
      async ([voiceProfiles, agentList]) => {
        if (!live) return;
        setProfiles(named(voiceProfiles, "profiles"));
        setAgents(named(agentList, "agents"));
        try {
          const answer = await apiClient.getVoiceRules(computer.id);
          if (!live || !isPlainObject(answer)) return;
          setRules(readRules(answer.rules));
          if (typeof answer.idle_minutes === "number") setIdle(String(answer.idle_minutes));
        } catch (error) {
          if (live) setLine(errorText(error));
        }
      },
      () => live && setLine("Could not load voices and agents."),
    );
    return () => {
      live = false;
    };
  }, [computer.id]);

  const edit = (next: VoiceRule[]) => {
    setRules(next);
    setSaved(false);
    checker.change(next);
  };
  const update = (index: number, rule: VoiceRule) => edit(rules.map((old, at) => (at === index ? rule : old)));
  const idleMinutes = /^\d+$/.test(idle.trim()) ? Number(idle) : NaN;
  const idleValid = idleMinutes >= 1 && idleMinutes <= 1440;
  const blocked = checking || problems.some((problem) => problem !== "") || rules.some(isUnreadable);

  const save = async () => {
    setSaving(true);
    setLine(null);
    try {
      await apiClient.putVoiceRules(
        computer.id,
        rules.map((rule) => (isUnreadable(rule) ? { raw: rule.raw, problem: rule.problem } : rule)),
        idleMinutes,
      );
      setSaved(true);
    } catch (error) {
      setLine(saveMessage(errorText(error)));
    } finally {
      setSaving(false);
    }
  };

  const whoOptions = (who: string) => {
    const known = (profiles ?? []).some((profile) => profile.id === who);
    return (
      <>
        {(profiles ?? []).map((profile) => (
          <option key={profile.id} value={profile.id}>
            {profile.name}
          </option>
        ))}
        {!known && who !== ANYONE_ELSE ? <option value={who}>Deleted voice</option> : null}
        <option value={ANYONE_ELSE}>Anyone else</option>
      </>
    );
  };

  return (
    <Dialog
      title={`Voice on ${computer.name}`}
      onClose={onClose}
      className="voice-rules"
      footer={
        <Actions align="between">
          <span className="usage-line">{blocked && !checking && problems.some(Boolean) ? "Fix the marked rules to save." : saved ? "Saved" : ""}</span>
          <Button variant="primary" busy={saving} disabled={blocked || saving || !idleValid || profiles === null} onClick={() => void save()}>
            Save
          </Button>
        </Actions>
      }
    >
      {line !== null ? (
        <p role="alert" className="usage-line usage-line--error">
          {line}
        </p>
      ) : null}
      <p className="usage-line">The first rule that matches who is speaking decides what happens to the line.</p>
      <ol className="voice-rules__list">
        {rules.map((rule, index) => (
          <li key={index} className="voice-rules__rule" data-rule={index}>
            {isUnreadable(rule) ? (
              <p className="usage-line usage-line--error">This rule could not be read. Remove it to save.</p>
            ) : (
              <>
                <Select label="Who" value={rule.who} onChange={(event) => update(index, { ...rule, who: event.target.value })}>
                  {whoOptions(rule.who)}
                </Select>
                <Select
                  label="Then"
                  value={"ignore" in rule ? "ignore" : "answer"}
                  onChange={(event) =>
                    update(
                      index,
                      event.target.value === "ignore"
                        ? { who: rule.who, ignore: true }
                        : { who: rule.who, answer: { agents: agents.slice(0, 1).map((agent) => agent.id), default: agents[0]?.id ?? "", memory: "normal" } },
                    )
                  }
                >
                  <option value="ignore">Ignore</option>
                  <option value="answer">Answer</option>
                </Select>
                {"answer" in rule ? (
                  <div className="voice-rules__answer">
                    <fieldset>
                      <legend>Agents</legend>
                      {[...agents, ...rule.answer.agents.filter((id) => !agents.some((agent) => agent.id === id)).map((id) => ({ id, name: `${id} (deleted)` }))].map((agent) => (
                        <Checkbox
                          key={agent.id}
                          label={agent.name}
                          checked={rule.answer.agents.includes(agent.id)}
                          onCheckedChange={(on) =>
                            update(index, withAgents(rule, on ? [...rule.answer.agents, agent.id] : rule.answer.agents.filter((id) => id !== agent.id)))
                          }
                        />
                      ))}
                    </fieldset>
                    <Select label="Default agent" value={rule.answer.default} onChange={(event) => update(index, { ...rule, answer: { ...rule.answer, default: event.target.value } })}>
                      {rule.answer.agents.map((id) => (
                        <option key={id} value={id}>
                          {agents.find((agent) => agent.id === id)?.name ?? `${id} (deleted)`}
                        </option>
                      ))}
                    </Select>
                    <Select label="Memory" value={rule.answer.memory} onChange={(event) => update(index, { ...rule, answer: { ...rule.answer, memory: event.target.value as Memory } })}>
                      {MEMORY_MODES.map(([mode, label]) => (
                        <option key={mode} value={mode}>
                          {label}
                        </option>
                      ))}
                    </Select>
                  </div>
                ) : null}
              </>
            )}
            <Actions align="start">
              <IconButton size="small" icon={IconChevronUp} label="Move up" disabled={index === 0} onClick={() => edit(moveRule(rules, index, -1))} />
              <IconButton size="small" icon={IconChevronDown} label="Move down" disabled={index === rules.length - 1} onClick={() => edit(moveRule(rules, index, 1))} />
              <IconButton size="small" icon={IconDelete} label="Remove rule" onClick={() => edit(rules.filter((_, at) => at !== index))} />
            </Actions>
            {problems[index] ? <p className="usage-line usage-line--error">This rule {problems[index]}.</p> : null}
          </li>
        ))}
      </ol>
      <Button icon={IconPlus} disabled={profiles === null} onClick={() => edit([...rules, newRule(rules, (profiles ?? []).map((profile) => profile.id))])}>
        Add rule
      </Button>
      <TextField label="Idle minutes" inputMode="numeric" value={idle} invalid={!idleValid} onChange={(event) => setIdle(event.target.value)} />
    </Dialog>
  );
}
