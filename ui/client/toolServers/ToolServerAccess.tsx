import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { SessionChangedError } from "../api/errors";
import { useLanguage } from "../i18n/useLanguage";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Radio, Select } from "../kit";
import { UnconfirmedChange } from "../kit/UnconfirmedChange";
import { ALL_AGENTS, effectiveModes, MODES, modesOf, OFF_MODES, pickModes, presetOf, PRESETS, sameModes, type PresetId } from "./accessPresets";
import { accessSentence, heldBackSentences } from "./accessSentences";
import { readGrants, readServer, readToolList, sameServer, shownName, type Grant, type Modes, type ToolAgent, type ToolServer } from "./records";
import { useWriteGuard } from "./useWriteGuard";

export interface ToolServerAccessProps {
  server: ToolServer;
  agents: readonly ToolAgent[];
  agentsStatus: "loading" | "ready" | "failed";
  retryAgents: () => void;
  /** Inside the setup: the step's own text, Back and Finish. */
  inSetup?: boolean;
  onCheckTools?: () => void;
  onBack?: () => void;
  onFinish?: () => void;
}

/** One write of the access list: an agent's modes, or null to delete its grant. */
interface Change {
  agent: string;
  modes: Modes | null;
}

type Load = { state: "loading" } | { state: "failed" } | { state: "shown"; grants: Grant[]; sorted: boolean };

interface Unconfirmed {
  /** The agent whose row says so, or the agents created later. */
  row: string;
  changes: Change[];
}

const now = () => new Date().toISOString();

/** The grants after a set of changes, as the person should see them at once. */
function applied(grants: readonly Grant[], serverId: string, changes: readonly Change[]): Grant[] {
  let next = [...grants];
  for (const change of changes) {
    const existing = next.find((grant) => grant.agent_id === change.agent);
    if (change.modes === null) next = next.filter((grant) => grant.agent_id !== change.agent);
    else if (existing) next = next.map((grant) => (grant === existing ? { ...grant, ...change.modes, updated_at: now() } : grant));
    else next.push({ server_id: serverId, agent_id: change.agent, ...change.modes, created_at: now(), updated_at: now(), held_back: null });
  }
  return next;
}

/** Who may use a system, and how far: one preset (or a custom set) per agent and one for agents made later. */
export function ToolServerAccess({ server, agents, agentsStatus, retryAgents, inSetup = false, onCheckTools, onBack, onFinish }: ToolServerAccessProps) {
  const t = useTranslate();
  const { language } = useLanguage();
  const system = shownName(server);
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [hasIrreversible, setHasIrreversible] = useState(true);
  const [writing, setWriting] = useState(false);
  const [unconfirmed, setUnconfirmed] = useState<Unconfirmed | null>(null);
  const [custom, setCustom] = useState<Record<string, boolean>>({});
  const { beginWrite, beginRead } = useWriteGuard(server.id);

  const reload = useCallback(async () => {
    const current = beginRead();
    try {
      const answer = readGrants(await apiClient.listMcpGrants(server.id));
      if (current()) setLoad({ state: "shown", ...answer });
    } catch (failure) {
      if (current() && !(failure instanceof SessionChangedError)) setLoad({ state: "failed" });
    }
  }, [beginRead, server.id]);

  useEffect(() => {
    setLoad({ state: "loading" });
    void reload();
    let live = true;
    apiClient.listMcpTools(server.id).then(
      (answer) => live && setHasIrreversible(readToolList(answer).tools.some((tool) => tool.kind === "irreversible")),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [reload, server.id]);

  if (load.state === "loading") return <p role="status">{t("connect.who.loading", { system })}</p>;
  if (load.state === "failed") {
    return (
      <div role="alert">
        <p>{t("connect.who.loadFailed", { system })}</p>
        <Button onClick={() => void reload()}>{t("connect.who.retry")}</Button>
      </div>
    );
  }
  const { grants, sorted } = load;
  const locked = writing || unconfirmed !== null || agentsStatus !== "ready" || !sorted;
  const later = effectiveModes(grants, ALL_AGENTS);

  /** Local first, then one write per change in order, then a re-read for what only the server knows. */
  const run = async (row: string, changes: Change[]) => {
    if (changes.length === 0) return;
    const before = grants;
    const current = beginWrite();
    setWriting(true);
    setLoad({ state: "shown", grants: applied(grants, server.id, changes), sorted });
    try {
      for (const change of changes) {
        // The grant for agents made later has its own call, which leaves existing agents as they are.
        if (change.agent === ALL_AGENTS) await apiClient.setMcpLater(server.id, change.modes ? { ...change.modes } : null);
        else if (change.modes === null) await apiClient.deleteMcpGrant(server.id, change.agent);
        else await apiClient.putMcpGrant(server.id, change.agent, { ...change.modes });
        if (!current()) return;
      }
      setWriting(false);
      const reread = beginRead();
      const fresh = readGrants(await apiClient.listMcpGrants(server.id).catch(() => null));
      if (!reread()) return;
      // The re-read only brings what the server works out itself (who is held back).
      setLoad((shown) =>
        shown.state !== "shown"
          ? shown
          : { ...shown, grants: shown.grants.map((grant) => ({ ...grant, held_back: fresh.grants.find((other) => other.agent_id === grant.agent_id)?.held_back ?? null })) },
      );
    } catch (failure) {
      if (!current() || failure instanceof SessionChangedError) return;
      setLoad({ state: "shown", grants: before, sorted });
      setUnconfirmed({ row, changes });
      setWriting(false);
    }
  };

  const check = async (): Promise<boolean> => {
    const pending = unconfirmed;
    if (!pending) return true;
    const again = readServer(await apiClient.getMcpServer(server.id));
    if (!again || !sameServer(again, server) || again.header_credential_id !== server.header_credential_id) return false;
    const current = beginRead();
    const fresh = readGrants(await apiClient.listMcpGrants(server.id));
    if (!current()) return false;
    const ok = pending.changes.every((change) => {
      const found = fresh.grants.filter((grant) => grant.agent_id === change.agent && grant.server_id === server.id);
      return change.modes === null ? found.length === 0 : found.length === 1 && sameModes(pickModes(found[0]!), change.modes);
    });
    if (ok) setLoad({ state: "shown", ...fresh });
    return ok;
  };

  const choose = (agent: ToolAgent, preset: PresetId) => {
    if (preset === "custom") {
      setCustom((open) => ({ ...open, [agent.id]: true }));
      return;
    }
    setCustom((open) => ({ ...open, [agent.id]: false }));
    const own = grants.some((grant) => grant.agent_id === agent.id);
    if (preset === "off") {
      if (presetOf(later) !== "off") void run(agent.id, [{ agent: agent.id, modes: OFF_MODES }]);
      else if (own) void run(agent.id, [{ agent: agent.id, modes: null }]);
      return;
    }
    void run(agent.id, [{ agent: agent.id, modes: modesOf(preset) }]);
  };

  const chooseLater = (preset: PresetId) => {
    if (preset === "custom") return;
    // Agents that follow the later grant keep what they have: pin them first.
    const pins: Change[] = agents.filter((agent) => !grants.some((grant) => grant.agent_id === agent.id)).map((agent) => ({ agent: agent.id, modes: later }));
    const modes = preset === "off" ? null : modesOf(preset);
    void run(ALL_AGENTS, [...pins, { agent: ALL_AGENTS, modes }]);
  };

  const offered = PRESETS.filter((preset) => preset.id !== "nothing-irreversible" || hasIrreversible);
  const presetOptions = (current: PresetId) => [
    ...offered.map((preset) => preset.id),
    ...(current === "nothing-irreversible" && !hasIrreversible ? ["nothing-irreversible" as const] : []),
  ];

  const agentRow = (agent: ToolAgent) => {
    const modes = effectiveModes(grants, agent.id);
    const preset = presetOf(modes);
    const grant = grants.find((candidate) => candidate.agent_id === agent.id);
    const open = custom[agent.id] || preset === "custom";
    const notes: string[] = [];
    if (preset !== "off" && agent.tool_allowlist.length > 0) notes.push(t("connect.who.allowlist", { name: agent.name, system }));
    if (grant?.held_back) notes.push(...heldBackSentences(grant.held_back, agent.name, system, language, t));
    const writeModes = (next: Modes) => void run(agent.id, [{ agent: agent.id, modes: next }]);
    return (
      <li key={agent.id} className="tool-access__agent">
        <Select
          label={agent.name}
          value={open ? "custom" : preset}
          disabled={locked}
          onChange={(event) => choose(agent, event.target.value as PresetId)}
        >
          {presetOptions(preset).map((id) => (
            <option key={id} value={id}>
              {t(`connect.access.${id}`)}
            </option>
          ))}
          <option value="custom">{t("connect.who.choose")}</option>
        </Select>
        <p className="tool-access__sentence">{accessSentence(modes, agent.name, system, t)}</p>
        {open ? (
          <fieldset className="tool-access__custom" disabled={locked}>
            {(["read", "change", "irreversible"] as const).map((kind) => (
              <div key={kind} role="radiogroup" aria-label={`${agent.name}: ${t(`connect.who.kind.${kind}`)}`} className="tool-access__modes">
                <span className="tool-access__kind">{t(`connect.who.kind.${kind}`)}</span>
                {(kind === "read" ? (["never", "always"] as const) : MODES).map((mode) => (
                  <Radio
                    key={mode}
                    name={`${agent.id}-${kind}`}
                    label={t(`connect.who.mode.${mode}`)}
                    checked={modes[kind] === mode}
                    onChange={() => writeModes({ ...modes, [kind]: mode } as Modes)}
                  />
                ))}
                <p className="tool-access__explain">
                  {kind === "read" ? t("connect.who.readHint") : `${t(`connect.who.mode.${modes[kind]}`)}: ${t(`connect.who.explain.${modes[kind]}`)}`}
                </p>
              </div>
            ))}
          </fieldset>
        ) : null}
        {notes.map((note) => (
          <p key={note} className="tool-access__note">
            {note}
          </p>
        ))}
        {unconfirmed?.row === agent.id ? (
          <div role="alert" className="tool-access__unconfirmed">
            <p>{t("connect.who.failed", { name: agent.name })}</p>
            <UnconfirmedChange check={check} onConfirmed={() => setUnconfirmed(null)} />
          </div>
        ) : null}
      </li>
    );
  };

  const laterPreset = presetOf(later);
  return (
    <section className="tool-access" aria-busy={writing || undefined}>
      <p className="tool-access__lead">{inSetup ? t("connect.who.step") : t("connect.who.access", { system })}</p>
      {!sorted ? (
        <div className="tool-access__banner" role="status">
          <p>{t("connect.who.sort", { system })}</p>
          {onCheckTools ? <Button onClick={onCheckTools}>{t("connect.who.check")}</Button> : null}
        </div>
      ) : null}
      {agentsStatus === "failed" ? (
        <div role="alert">
          <p>{t("connect.who.agentsFailed")}</p>
          <Button onClick={retryAgents}>{t("connect.who.retry")}</Button>
        </div>
      ) : null}
      <ul className="tool-access__agents">{agents.map(agentRow)}</ul>
      <div className="tool-access__later">
        <Select label={t("connect.who.future")} value={laterPreset} disabled={locked} onChange={(event) => chooseLater(event.target.value as PresetId)}>
          {presetOptions(laterPreset).map((id) => (
            <option key={id} value={id}>
              {t(`connect.access.${id}`)}
            </option>
          ))}
          {laterPreset === "custom" ? (
            <option value="custom" disabled>
              {t("connect.access.custom")}
            </option>
          ) : null}
        </Select>
        <p className="tool-access__sentence">{accessSentence(later, t("connect.who.future"), system, t)}</p>
        {unconfirmed?.row === ALL_AGENTS ? (
          <div role="alert" className="tool-access__unconfirmed">
            <p>{t("connect.who.laterFailed")}</p>
            <UnconfirmedChange check={check} onConfirmed={() => setUnconfirmed(null)} />
          </div>
        ) : null}
      </div>
      <details className="tool-access__legend">
        <summary>{t("connect.who.legend")}</summary>
        <dl>
          {(["off", "look-only", "does-what-i-ask", "nothing-irreversible", "custom"] as const).map((id) => (
            <div key={id}>
              <dt>{t(`connect.access.${id}`)}</dt>
              <dd>{t(`connect.who.means.${id}`)}</dd>
            </div>
          ))}
        </dl>
        {server.auth_kind === "none" ? <p>{t("connect.who.login")}</p> : null}
      </details>
      {inSetup ? (
        <footer className="tool-access__footer">
          <Button onClick={onBack}>{t("connect.who.back")}</Button>
          <Button variant="primary" disabled={writing || unconfirmed !== null} onClick={onFinish}>
            {t("connect.who.finish")}
          </Button>
        </footer>
      ) : null}
    </section>
  );
}
