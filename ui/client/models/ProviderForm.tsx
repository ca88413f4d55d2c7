import { useState } from "react";
import { apiClient } from "../api/apiClient";
import { Actions, Button, Checkbox, Dialog, Select, TextField } from "../kit";
import { useRequestGuard } from "../kit/useRequestGuard";
import { errorText, useSettingsData } from "../settings/settingsContext";
import { DEFAULT_MAX_TOKENS, DEFAULT_PRIORITY, DIALECTS, FormError, MEDIA_KINDS, parseModelNames, providerBody, type Provider, type ProviderForm as Form } from "./modelRules";

const KEY_TYPES = new Set(["api_key", "bearer"]);

function startingForm(provider: Provider | null): Form {
  return {
    name: provider?.name ?? "",
    base_url: provider?.base_url ?? "",
    credential_name: provider?.credential_name ?? "",
    models: (provider?.models ?? []).join(", "),
    max_tokens: String(provider?.max_tokens ?? DEFAULT_MAX_TOKENS),
    priority: String(provider?.priority ?? DEFAULT_PRIORITY),
    thinking_dialect: provider?.thinking_dialect ?? "",
    thinking_dialects: { ...(provider?.thinking_dialects ?? {}) },
    media: Object.fromEntries(Object.entries(provider?.media ?? {}).map(([model, kinds]) => [model, [...kinds]])),
    shared: provider?.shared ?? false,
  };
}

/** Adding or editing a provider; a saved one also sets and probes each model's dialect and media. */
export function ProviderForm({ provider, systemKeys, onClose, onSaved }: { provider: Provider | null; systemKeys: string[]; onClose: () => void; onSaved: () => void }) {
  const { isAdmin, credentials } = useSettingsData();
  const [form, setForm] = useState(() => startingForm(provider));
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [notes, setNotes] = useState<Record<string, string>>({});
  const [detecting, setDetecting] = useState(false);
  // A probe's answer applies only to the provider it was asked about.
  const begin = useRequestGuard(provider?.id ?? null);
  const creating = provider === null;
  const shared = creating ? isAdmin && form.shared : provider.shared === true;
  const own = credentials.filter((credential) => KEY_TYPES.has(String(credential.credential_type ?? ""))).map((credential) => String(credential.name ?? ""));
  const keys = [...new Set([...(shared ? systemKeys : own), ...(form.credential_name ? [form.credential_name] : [])])];
  const models = parseModelNames(form.models);
  const guessed = provider?.thinking_dialect_guessed ?? "";
  const providerDefault = form.thinking_dialect ? form.thinking_dialect : guessed ? `auto: ${guessed}` : "auto-detected";

  const save = async () => {
    let body: Record<string, unknown>;
    try {
      body = providerBody(form, creating, isAdmin);
    } catch (error) {
      if (error instanceof FormError) return setProblem(error.message);
      throw error;
    }
    setBusy(true);
    try {
      if (creating) await apiClient.createProvider(body);
      else await apiClient.updateProvider(provider.id, body);
      onSaved();
    } catch (error) {
      setProblem(errorText(error));
      setBusy(false);
    }
  };

  const probe = async (work: () => Promise<Record<string, string>>, apply?: () => void) => {
    if (detecting) return;
    const current = begin();
    setDetecting(true);
    try {
      const found = await work();
      if (!current()) return;
      setNotes((old) => ({ ...old, ...found }));
      apply?.();
    } finally {
      if (current()) setDetecting(false);
    }
  };
  const detectDialect = (model: string) => {
    let found = "";
    return probe(
      async () => {
        try {
          const answer = await apiClient.detectProviderDialect(provider!.id, model);
          if (answer.dialect) {
            found = answer.dialect;
            return { [`dialect:${model}`]: `${found} (${answer.confidence ?? ""} confidence). ${answer.reason ?? ""}` };
          }
          return { [`dialect:${model}`]: answer.reason ?? "" };
        } catch (error) {
          return { [`dialect:${model}`]: error instanceof Error && error.message ? error.message : "Probe failed" };
        }
      },
      () => {
        if (found) setForm((old) => ({ ...old, thinking_dialects: { ...old.thinking_dialects, [model]: found } }));
      },
    );
  };
  const detectMedia = (model?: string) =>
    probe(async () => {
      const yes = (accepted: boolean) => (accepted ? "yes" : "no");
      try {
        const answer = await apiClient.detectProviderMedia(provider!.id, model);
        return Object.fromEntries(
          (answer.results ?? []).map((result) => [
            `media:${result.model}`,
            `still: ${yes(result.image.accepted)}(${result.image.reason}) · moving:${yes(result.video.accepted)}(${result.video.reason})`,
          ]),
        );
      } catch (error) {
        const message = error instanceof Error && error.message ? error.message : "Probe failed";
        return Object.fromEntries((model ? [model] : models).map((name) => [`media:${name}`, message]));
      }
    });

  const sees = (model: string, kind: string) => (form.media[model] ?? []).includes(kind);
  const setSees = (model: string, kind: string, on: boolean) =>
    setForm((old) => {
      const kinds = new Set(old.media[model] ?? []);
      if (on) kinds.add(kind);
      else kinds.delete(kind);
      return { ...old, media: { ...old.media, [model]: MEDIA_KINDS.map(([name]) => name).filter((name) => kinds.has(name)) } };
    });

  return (
    <Dialog
      title={creating ? "Add Provider" : `Edit ${provider.name}`}
      onClose={onClose}
      className="provider-form"
      footer={
        <Actions>
          <Button variant="quiet" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" busy={busy} disabled={busy} onClick={() => void save()}>
            Save
          </Button>
        </Actions>
      }
    >
      {problem !== null ? <p role="alert" className="usage-line usage-line--error">{problem}</p> : null}
      <TextField
        label="Provider Name"
        value={form.name}
        readOnly={!creating}
        hint={creating ? undefined : "(cannot be changed)"}
        onChange={(event) => setForm({ ...form, name: event.target.value })}
      />
      <TextField label="Base URL" value={form.base_url} onChange={(event) => setForm({ ...form, base_url: event.target.value })} />
      {creating && isAdmin ? <Checkbox label="Shared with everyone" checked={form.shared} onCheckedChange={(on) => setForm({ ...form, shared: on, credential_name: "" })} /> : null}
      <Select label={shared ? "Shared key (system)" : "API Key (credential name)"} value={form.credential_name} onChange={(event) => setForm({ ...form, credential_name: event.target.value })}>
        <option value="">None</option>
        {keys.map((key) => (
          <option key={key} value={key}>
            {key}
          </option>
        ))}
      </Select>
      <TextField label="Max Tokens" inputMode="numeric" value={form.max_tokens} onChange={(event) => setForm({ ...form, max_tokens: event.target.value })} />
      <TextField
        label="Priority"
        inputMode="numeric"
        value={form.priority}
        hint="Lower = preferred when more than one provider serves the same model"
        onChange={(event) => setForm({ ...form, priority: event.target.value })}
      />
      <Select label="Default for all models" value={form.thinking_dialect} onChange={(event) => setForm({ ...form, thinking_dialect: event.target.value })}>
        {DIALECTS.map(([value, label]) => (
          <option key={value} value={value}>
            {label}
          </option>
        ))}
      </Select>
      <TextField label="Models (comma-separated)" value={form.models} onChange={(event) => setForm({ ...form, models: event.target.value })} />
      {creating ? (
        <p className="usage-line">Save the provider first, then reopen it to set or probe the dialect of each model against the live endpoint.</p>
      ) : (
        <>
          <fieldset className="provider-form__models">
            <legend>Thinking dialect per model</legend>
            {models.map((model) => {
              const stored = form.thinking_dialects[model] ?? "";
              const known = DIALECTS.some(([value]) => value === stored);
              return (
                <div key={model} className="provider-form__model" data-model={model}>
                  <Select label={model} value={stored} onChange={(event) => setForm({ ...form, thinking_dialects: { ...form.thinking_dialects, [model]: event.target.value } })}>
                    <option value="">Provider default ({providerDefault})</option>
                    {DIALECTS.filter(([value]) => value !== "").map(([value, label]) => (
                      <option key={value} value={value}>
                        {label}
                      </option>
                    ))}
                    {!known ? <option value={stored}>{stored}</option> : null}
                  </Select>
                  <Button size="small" disabled={detecting} onClick={() => void detectDialect(model)}>
                    Detect
                  </Button>
                  {notes[`dialect:${model}`] ? <span className="usage-line">{notes[`dialect:${model}`]}</span> : null}
                </div>
              );
            })}
          </fieldset>
          <fieldset className="provider-form__models">
            <legend>Sees</legend>
            {models.map((model) => (
              <div key={model} className="provider-form__model" data-media={model}>
                <span>{model}</span>
                {MEDIA_KINDS.map(([kind, label]) => (
                  <Checkbox key={kind} label={label} checked={sees(model, kind)} onCheckedChange={(on) => setSees(model, kind, on)} />
                ))}
                <Button size="small" disabled={detecting} onClick={() => void detectMedia(model)}>
                  Detect
                </Button>
                {notes[`media:${model}`] ? <span className="usage-line">{notes[`media:${model}`]}</span> : null}
              </div>
            ))}
            <Button size="small" disabled={detecting} onClick={() => void detectMedia()}>
              Detect all
            </Button>
          </fieldset>
        </>
      )}
    </Dialog>
  );
}
