import { useCallback, useEffect, useMemo, useState } from "react";
import { apiClient } from "../api/apiClient";
import { Actions, Button, Checkbox, IconButton, IconDelete, IconEdit, IconPlus, Select, TextField } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { errorText, useSettingsData } from "../settings/settingsContext";
import {
  aliasGroups,
  aliasHeader,
  aliasWarning,
  filterAliasGroups,
  modelCount,
  thinkingSummary,
  type Alias,
  type InferenceNode,
  type Provider,
} from "./modelRules";
import { ProviderForm } from "./ProviderForm";

const listOf = <T,>(answer: unknown, member: string): T[] => {
  const value = isPlainObject(answer) ? answer[member] : answer;
  return Array.isArray(value) ? (value.filter(isPlainObject) as T[]) : [];
};

function Aliases({ providers, nodes, reload }: { providers: Provider[]; nodes: InferenceNode[]; reload: number }) {
  const { isAdmin, reportError } = useSettingsData();
  const begin = useRequestGuard();
  const [aliases, setAliases] = useState<Alias[]>([]);
  const [filter, setFilter] = useState("");
  const [draft, setDraft] = useState({ canonical: "", provider_id: "", provider_model: "", shared: false });

  const load = useCallback(async () => {
    const current = begin();
    try {
      const answer = await apiClient.listAliases();
      if (current()) setAliases(listOf<Alias>(answer, "aliases"));
    } catch {
      if (current()) setAliases([]);
    }
  }, [begin]);
  useEffect(() => {
    void load();
  }, [load, reload]);

  const offline = useCallback(
    (provider: Provider | undefined) => {
      const node = provider?.node_id ? nodes.find((candidate) => candidate.id === provider.node_id) : undefined;
      return node !== undefined && node.online !== true;
    },
    [nodes],
  );
  const groups = useMemo(() => aliasGroups(aliases, providers, offline), [aliases, providers, offline]);
  const shown = filterAliasGroups(groups, filter);
  const choices = providers.filter((provider) => !provider.builtin && (!draft.shared || provider.shared));
  const chosen = choices.find((provider) => provider.id === draft.provider_id);
  const warning = aliasWarning(draft.canonical, draft.provider_id, aliases, providers);

  const act = async (work: () => Promise<unknown>) => {
    try {
      await work();
    } catch (error) {
      reportError(errorText(error));
    }
    await load();
  };

  return (
    <div className="aliases" aria-label="Model aliases">
      <h5>
        Model aliases <span className="usage-line">{aliasHeader(groups)}</span>
      </h5>
      {groups.length > 6 || filter !== "" ? <TextField label="Filter" type="search" value={filter} onChange={(event) => setFilter(event.target.value)} /> : null}
      <ul className="aliases__list">
        {shown.map((group) => (
          <li key={group.canonical} className="aliases__group" data-alias={group.canonical}>
            <strong>{group.canonical}</strong>
            <ol className="aliases__rows">
              {group.rows.map((row) => (
                <li key={`${row.alias.provider_id}/${row.alias.shared ? "shared" : "mine"}`} className="aliases__row" data-provider={row.alias.provider_id}>
                  {group.federated ? (
                    <span className="aliases__position" title={row.position === null ? "the resolver skips it until it reconnects" : undefined}>
                      {row.position === null ? "–" : row.position}
                    </span>
                  ) : null}
                  <span>{row.provider?.name ?? row.alias.provider_id}</span>
                  {row.alias.provider_model !== group.canonical ? <span className="usage-line">{row.alias.provider_model}</span> : null}
                  {row.position === null ? <span className="people-badge people-badge--warning">offline</span> : null}
                  {row.alias.editable ? (
                    <IconButton
                      size="small"
                      icon={IconDelete}
                      label={`Remove ${group.canonical} on ${row.provider?.name ?? row.alias.provider_id}`}
                      onClick={() => void act(() => apiClient.deleteAlias(row.alias.canonical, row.alias.provider_id, row.alias.shared === true))}
                    />
                  ) : null}
                </li>
              ))}
            </ol>
          </li>
        ))}
      </ul>
      <form
        className="aliases__add"
        onSubmit={(event) => {
          event.preventDefault();
          void act(async () => {
            await apiClient.createAlias({ canonical: draft.canonical.trim(), provider_id: draft.provider_id, provider_model: draft.provider_model, shared: isAdmin && draft.shared });
            setDraft({ canonical: "", provider_id: "", provider_model: "", shared: draft.shared });
          });
        }}
      >
        <TextField label="Name" list="alias-names" value={draft.canonical} onChange={(event) => setDraft({ ...draft, canonical: event.target.value })} />
        <datalist id="alias-names">
          {groups.map((group) => (
            <option key={group.canonical} value={group.canonical} />
          ))}
        </datalist>
        <Select label="Provider" value={draft.provider_id} onChange={(event) => setDraft({ ...draft, provider_id: event.target.value, provider_model: "" })}>
          <option value="">Choose…</option>
          {choices.map((provider) => (
            <option key={provider.id} value={provider.id}>
              {provider.name}
            </option>
          ))}
        </Select>
        <Select label="Model" value={draft.provider_model} disabled={!chosen} onChange={(event) => setDraft({ ...draft, provider_model: event.target.value })}>
          <option value="">Choose…</option>
          {(chosen?.models ?? []).map((model) => (
            <option key={model} value={model}>
              {model}
            </option>
          ))}
        </Select>
        {isAdmin ? <Checkbox label="Shared with everyone" checked={draft.shared} onCheckedChange={(on) => setDraft({ ...draft, shared: on, provider_id: "", provider_model: "" })} /> : null}
        {warning !== null ? <p className="usage-line usage-line--warning">{warning}</p> : null}
        <Button type="submit" icon={IconPlus} disabled={draft.canonical.trim() === "" || !chosen || draft.provider_model === ""}>
          Add alias
        </Button>
      </form>
    </div>
  );
}

/** The providers with their models and dialects, and the aliases that name their models. */
export function ProvidersSection({ nodes }: { nodes: InferenceNode[] }) {
  const { isAdmin, reportError } = useSettingsData();
  const begin = useRequestGuard();
  const [providers, setProviders] = useState<Provider[] | null>(null);
  const [systemKeys, setSystemKeys] = useState<string[]>([]);
  const [editing, setEditing] = useState<Provider | "new" | null>(null);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [reload, setReload] = useState(0);

  const load = useCallback(async () => {
    const current = begin();
    try {
      const answer = await apiClient.listProviders();
      if (current()) setProviders(listOf<Provider>(answer, "providers"));
    } catch (error) {
      if (current()) {
        setProviders((old) => old ?? []);
        reportError(errorText(error));
      }
    }
    setReload((count) => count + 1);
  }, [begin, reportError]);
  useEffect(() => {
    void load();
    if (isAdmin) {
      apiClient.listSystemCredentials().then(
        (answer) => setSystemKeys(listOf<{ name?: string }>(answer, "credentials").map((key) => String(key.name ?? ""))),
        () => undefined,
      );
    }
  }, [load, isAdmin]);

  const act = async (work: () => Promise<unknown>) => {
    try {
      await work();
    } catch (error) {
      reportError(errorText(error));
    }
    await load();
  };

  return (
    <section className="settings-section models-providers" aria-labelledby="providers-heading">
      <header className="models-section__header">
        <h4 id="providers-heading">Providers</h4>
        <Button icon={IconPlus} onClick={() => setEditing("new")}>
          Add Provider
        </Button>
      </header>
      {providers === null ? <p role="status">…</p> : providers.length === 0 ? <p className="usage-line">No providers yet.</p> : null}
      <ul className="models-list">
        {(providers ?? []).map((provider) => {
          const summary = thinkingSummary(provider);
          const changeable = !provider.builtin && provider.editable !== false;
          return (
            <li key={provider.id} className="models-row" data-provider={provider.id}>
              <span className="models-row__name">
                <strong>{provider.name}</strong>
                {!provider.builtin ? <span className="people-badge">{provider.shared ? "Shared" : "Mine"}</span> : null}
                {provider.is_default ? <span className="people-badge" aria-label="Default">★</span> : null}
              </span>
              <span className="usage-line">
                {provider.builtin ? "built-in" : `${provider.credential_name ? `${provider.credential_name} · ` : ""}${modelCount(provider.models.length)}`}
              </span>
              {!provider.builtin ? (
                <span className={summary.guessed ? "models-row__think is-guessed" : "models-row__think"} title={summary.tooltip}>
                  {summary.text}
                </span>
              ) : null}
              <Actions align="start">
                {isAdmin && provider.shared && changeable && !provider.is_default ? (
                  <Button size="small" onClick={() => void act(() => apiClient.setDefaultProvider(provider.id))}>
                    Set as default
                  </Button>
                ) : null}
                {changeable ? <IconButton size="small" icon={IconEdit} label={`Edit ${provider.name}`} onClick={() => setEditing(provider)} /> : null}
                {changeable && deleting !== provider.id ? <IconButton size="small" icon={IconDelete} label={`Delete ${provider.name}`} onClick={() => setDeleting(provider.id)} /> : null}
                {deleting === provider.id ? (
                  <span className="models-row__confirm" role="group" aria-label={`Delete ${provider.name}?`}>
                    Delete {provider.name}? Agents using its models stop reaching them.
                    <Button
                      size="small"
                      variant="danger"
                      onClick={() => {
                        setDeleting(null);
                        void act(() => apiClient.deleteProvider(provider.id));
                      }}
                    >
                      Delete
                    </Button>
                    <Button size="small" variant="quiet" onClick={() => setDeleting(null)}>
                      Cancel
                    </Button>
                  </span>
                ) : null}
              </Actions>
            </li>
          );
        })}
      </ul>
      <Aliases providers={providers ?? []} nodes={nodes} reload={reload} />
      {editing !== null ? (
        <ProviderForm
          key={editing === "new" ? "new" : editing.id}
          provider={editing === "new" ? null : editing}
          systemKeys={systemKeys}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void load();
          }}
        />
      ) : null}
    </section>
  );
}
