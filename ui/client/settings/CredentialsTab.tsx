import { useState, type FormEvent } from "react";
import { apiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { normaliseDomains } from "./allowedDomains";
import { CREDENTIAL_TYPES, EMPTY_CREDENTIAL_FORM, encodeCredential, type CredentialForm, type CredentialType } from "./credentialForm";
import { errorText, useSettingsData } from "./settingsContext";
import { SharedKeys } from "./SharedKeys";
import { Button, Checkbox, Select, TextField } from "../kit";

const COLON_IN_USERNAME = "A user name can't contain “:”.";

function strings(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
}

function CredentialRow({ credential }: { credential: Record<string, unknown> }) {
  const { agents, reloadCredentials, reportError, isOpen } = useSettingsData();
  const name = String(credential.name ?? "");
  const metadata = isPlainObject(credential.metadata) ? credential.metadata : {};
  const hosts = strings(metadata.allowed_hosts);
  const granted = strings(credential.granted_agents);
  const [verification, setVerification] = useState<string | null>(null);
  const [editingDomains, setEditingDomains] = useState<string | null>(null);
  const [editingAccess, setEditingAccess] = useState<string[] | null>(null);
  const agentName = (id: string) => agents.find((agent) => agent.id === id)?.name ?? id;

  const run = async (work: () => Promise<unknown>) => {
    try {
      await work();
      if (isOpen()) await reloadCredentials();
    } catch (error) {
      if (isOpen()) reportError(errorText(error));
    }
  };
  const verify = async () => {
    try {
      const answer = await apiClient.verifyCredential(name);
      if (!isOpen()) return;
      const status = isPlainObject(answer) && typeof answer.status === "string" ? answer.status : "ok";
      setVerification(status);
    } catch {
      if (isOpen()) setVerification("error");
    }
  };
  const remove = () => {
    // A stored secret cannot be typed back in, so deleting asks first, as shared keys do.
    if (!window.confirm(`Delete credential "${name}"? Anything that uses it stops working.`)) return;
    void run(() => apiClient.deleteCredential(name));
  };
  const saveDomains = (text: string) => {
    const next = normaliseDomains(text);
    const { allowed_hosts: _old, ...rest } = metadata;
    setEditingDomains(null);
    void run(() => apiClient.updateCredentialMetadata(name, next.length > 0 ? { ...rest, allowed_hosts: next } : rest));
  };
  const saveAccess = (ids: string[]) => {
    setEditingAccess(null);
    void run(() => apiClient.setCredentialGrants(name, { agent_ids: ids }));
  };

  return (
    <li className="settings-credential">
      <strong>{name}</strong>
      {verification !== null && <span className="settings-pill">{verification}</span>} <span>{String(credential.credential_type ?? "")}</span>{" "}
      {typeof credential.service === "string" && credential.service !== "" && <span>{credential.service}</span>}
      {hosts.length > 0 && <span className="settings-hint">{hosts.join(", ")}</span>}
      <span className="settings-hint">{granted.length === 0 ? "All agents" : granted.map(agentName).join(", ")}</span>
      <Button onClick={() => void verify()}>
        Verify
      </Button>
      {credential.credential_type !== "browser_login" && (
        <Button onClick={() => setEditingDomains(hosts.join(", "))}>
          Allowed domains
        </Button>
      )}
      <Button onClick={() => setEditingAccess(granted)}>
        Agent access
      </Button>
      <Button onClick={remove}>
        Delete
      </Button>
      {editingDomains !== null && (
        <div>
          <TextField aria-label={`Allowed domains for ${name}`} value={editingDomains} onChange={(event) => setEditingDomains(event.target.value)} />
          <span className="settings-hint">Clear the field to fall back to the hosts of services that already use it.</span>
          <Button onClick={() => saveDomains(editingDomains)}>
            Save domains
          </Button>
        </div>
      )}
      {editingAccess !== null && (
        <div>
          {agents.map((agent) => (
            <Checkbox
              key={agent.id}
              label={agent.name}
              checked={editingAccess.includes(agent.id)}
              onChange={(event) =>
                setEditingAccess(event.target.checked ? [...editingAccess, agent.id] : editingAccess.filter((id) => id !== agent.id))
              }
            />
          ))}
          <Button onClick={() => saveAccess(editingAccess)}>
            Save access
          </Button>
        </div>
      )}
    </li>
  );
}

function AddCredential() {
  const { reloadCredentials, reportError, isOpen } = useSettingsData();
  const [form, setForm] = useState<CredentialForm>(EMPTY_CREDENTIAL_FORM);
  const [problem, setProblem] = useState<string | null>(null);
  const set = (changes: Partial<CredentialForm>) => setForm((current) => ({ ...current, ...changes }));
  const paired = form.type === "basic_auth" || form.type === "token_login" || form.type === "browser_login";
  const encoded = encodeCredential(form);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!encoded.ok) {
      if (encoded.problem === "colonInUsername") setProblem(COLON_IN_USERNAME);
      return;
    }
    setProblem(null);
    try {
      await apiClient.storeCredential(encoded.body);
      if (!isOpen()) return;
      setForm(EMPTY_CREDENTIAL_FORM);
      await reloadCredentials();
    } catch (error) {
      if (isOpen()) reportError(errorText(error));
    }
  };

  return (
    <form className="settings-credential-form" onSubmit={(event) => void submit(event)}>
      <h4>Add a credential</h4>
      <label>
        Name <TextField value={form.name} onChange={(event) => set({ name: event.target.value })} />
      </label>
      <label>
        Type{" "}
        <Select value={form.type} onChange={(event) => set({ type: event.target.value as CredentialType })}>
          {CREDENTIAL_TYPES.map(([id, label]) => (
            <option key={id} value={id}>
              {label}
            </option>
          ))}
        </Select>
      </label>
      <label>
        Service (optional) <TextField value={form.service} onChange={(event) => set({ service: event.target.value })} />
      </label>
      {paired ? (
        <>
          <label>
            Username <TextField value={form.username} onChange={(event) => set({ username: event.target.value })} />
          </label>
          <label>
            Password <TextField type="password" autoComplete="new-password" value={form.password} onChange={(event) => set({ password: event.target.value })} />
          </label>
          {form.type === "browser_login" && (
            <label>
              Login origin <TextField value={form.origin} onChange={(event) => set({ origin: event.target.value })} />
            </label>
          )}
        </>
      ) : (
        <>
          <label>
            Secret value <TextField type="password" autoComplete="off" value={form.value} onChange={(event) => set({ value: event.target.value })} />
          </label>
          <label>
            Allowed domains (optional) <TextField value={form.domains} onChange={(event) => set({ domains: event.target.value })} />
          </label>
        </>
      )}
      {problem !== null && <p role="alert">{problem}</p>}
      <Button type="submit" disabled={!encoded.ok && encoded.problem === "missing"}>
        Add
      </Button>
    </form>
  );
}

export function CredentialsTab() {
  const { credentials, isAdmin } = useSettingsData();
  return (
    <section className="settings-section">
      <h3>Credentials</h3>
      {credentials.length === 0 ? (
        <p className="settings-hint">No credential is stored yet.</p>
      ) : (
        <ul>
          {credentials.map((credential) => (
            <CredentialRow key={String(credential.name)} credential={credential} />
          ))}
        </ul>
      )}
      <AddCredential />
      {isAdmin && <SharedKeys />}
    </section>
  );
}
