import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { serviceAddressToSend } from "./serviceAddress";
import { hintExample, SERVICE_KINDS, vendorOffered, type ServiceKind } from "./serviceForm";
import { errorText, useSettingsData } from "./settingsContext";
import { Button, Checkbox, Select, TextField } from "../kit";

type Row = Record<string, unknown>;
const text = (value: unknown) => (typeof value === "string" ? value : "");
const rows = (answer: unknown, member: string): Row[] => {
  const value = isPlainObject(answer) ? answer[member] : answer;
  return Array.isArray(value) ? value.filter(isPlainObject) : [];
};

const KEEP_KEY = "";
const NEW_KEY = "\u0000new";

interface Draft {
  id: string | null;
  kind: ServiceKind;
  name: string;
  adapter: string;
  shared: boolean;
  key: string;
  newKey: string;
  address: string;
  options: Record<string, string>;
}

function ServiceForm({ draft, adapters, onDone }: { draft: Draft; adapters: Row[]; onDone: () => void }) {
  const { isAdmin, reportError, isOpen } = useSettingsData();
  const [form, setForm] = useState(draft);
  const [keys, setKeys] = useState<Row[]>([]);
  const set = (changes: Partial<Draft>) => setForm((current) => ({ ...current, ...changes }));
  const offered = adapters.filter((adapter) => adapter.kind === form.kind && vendorOffered(text(adapter.id), isAdmin));
  const vendor = adapters.find((adapter) => adapter.id === form.adapter);
  const needsKey = vendor?.needs_key === true;
  const defaultAddress = text(vendor?.default_url);
  const editing = form.id !== null;

  useEffect(() => {
    if (!needsKey || form.adapter === "") return;
    apiClient.listServiceKeys(form.shared, form.adapter).then(
      (answer) => isOpen() && setKeys(rows(answer, "keys")),
      () => isOpen() && setKeys([]),
    );
  }, [needsKey, form.adapter, form.shared, isOpen]);

  const save = async () => {
    const body: Row = { name: form.name.trim(), kind: form.kind, adapter: form.adapter, options: form.options };
    if (isAdmin) body.shared = form.shared;
    if (needsKey && form.key === NEW_KEY && form.newKey !== "") body.key = form.newKey;
    else if (needsKey && form.key !== KEEP_KEY) body.key_name = form.key;
    const address = serviceAddressToSend({ isAdmin, editing, needsKey, address: form.address, defaultAddress });
    if (address !== undefined) body.url = address;
    try {
      if (form.id === null) await apiClient.createService(body);
      else await apiClient.updateService(form.id, body);
      if (isOpen()) onDone();
    } catch (error) {
      reportError(errorText(error));
    }
  };

  const options = Array.isArray(vendor?.options) ? vendor.options.filter(isPlainObject) : [];
  return (
    <div className="settings-service-form">
      <label>
        Name <TextField value={form.name} onChange={(event) => set({ name: event.target.value })} />
      </label>
      <label>
        Vendor{" "}
        <Select value={form.adapter} disabled={editing} onChange={(event) => set({ adapter: event.target.value, key: editing ? KEEP_KEY : NEW_KEY })}>
          <option value="">—</option>
          {offered.map((adapter) => (
            <option key={text(adapter.id)} value={text(adapter.id)}>
              {text(adapter.label) || text(adapter.id)}
            </option>
          ))}
        </Select>
      </label>
      {isAdmin && (
        <Checkbox label="Shared with everyone" checked={form.shared} onChange={(event) => set({ shared: event.target.checked })} />
      )}
      {needsKey && (
        <label>
          Key{" "}
          <Select value={form.key} onChange={(event) => set({ key: event.target.value })}>
            {editing && <option value={KEEP_KEY}>Keep the current key</option>}
            {keys.map((key) => (
              <option key={text(key.name)} value={text(key.name)}>
                {text(key.name)}
              </option>
            ))}
            <option value={NEW_KEY}>Paste a new key</option>
          </Select>
          {form.key === NEW_KEY && (
            <TextField type="password" autoComplete="off" aria-label="New key" value={form.newKey} onChange={(event) => set({ newKey: event.target.value })} />
          )}
        </label>
      )}
      {(!needsKey || isAdmin) && form.adapter !== "" && (
        <label>
          Address <TextField value={form.address} placeholder={defaultAddress} onChange={(event) => set({ address: event.target.value })} />
          {!isAdmin && <span className="settings-hint">Your own service must use a public address.</span>}
        </label>
      )}
      {options.map((option) => {
        const name = text(option.name ?? option.key);
        return (
          <label key={name}>
            {text(option.label) || name}{" "}
            <TextField
              value={form.options[name] ?? ""}
              placeholder={hintExample(option.hint)}
              onChange={(event) => set({ options: { ...form.options, [name]: event.target.value } })}
            />
            <span className="settings-hint">{text(option.hint)}</span>
          </label>
        );
      })}
      <Button disabled={form.name.trim() === "" || form.adapter === ""} onClick={() => void save()}>
        Save
      </Button>
      <Button onClick={onDone}>
        Cancel
      </Button>
    </div>
  );
}

function ChoicePicker({ field, label, first, services, revertTo }: { field: string; label: string; first: string; services: Row[]; revertTo: string }) {
  const { updateSettings, reportError } = useSettingsData();
  const [chosen, setChosen] = useState(revertTo);
  const choose = async (value: string) => {
    const previous = chosen;
    setChosen(value);
    try {
      await updateSettings({ [field]: value });
    } catch (error) {
      setChosen(previous);
      reportError(errorText(error));
    }
  };
  return (
    <label>
      {label}{" "}
      <Select value={chosen} onChange={(event) => void choose(event.target.value)}>
        <option value="">{first}</option>
        {services.map((service) => (
          <option key={text(service.id)} value={text(service.id)}>
            {text(service.name)}
          </option>
        ))}
      </Select>
    </label>
  );
}

export function ServicesTab() {
  const { isAdmin, settings, reportError, isOpen } = useSettingsData();
  const [services, setServices] = useState<Row[]>([]);
  const [adapters, setAdapters] = useState<Row[]>([]);
  const [editing, setEditing] = useState<Draft | null>(null);

  const load = useCallback(async () => {
    try {
      const [list, vendors] = await Promise.all([apiClient.listServices(), apiClient.listServiceAdapters()]);
      if (!isOpen()) return;
      setServices(rows(list, "services"));
      setAdapters(rows(vendors, "adapters"));
    } catch (error) {
      if (isOpen()) reportError(errorText(error));
    }
  }, [isOpen, reportError]);
  useEffect(() => {
    void load();
  }, [load]);

  const remove = async (service: Row) => {
    if (!window.confirm(`Delete "${text(service.name)}"? Anyone using it falls back to the instance default.`)) return;
    try {
      await apiClient.deleteService(text(service.id));
      await load();
    } catch (error) {
      reportError(errorText(error));
    }
  };

  return (
    <>
      {SERVICE_KINDS.map(([kind, title]) => {
        const ofKind = services.filter((service) => service.kind === kind);
        const instanceDefault = ofKind.find((service) => service.id === settings[`instance_${kind}_service`]);
        return (
          <section key={kind} className="settings-section">
            <h3>{title}</h3>
            {ofKind.length === 0 ? (
              <p className="settings-hint">No service of this kind: it is off for you and your agents.</p>
            ) : (
              <ul>
                {ofKind.map((service) => (
                  <li key={text(service.id)}>
                    <strong>{text(service.name)}</strong> <span className="settings-pill">{service.shared ? "Shared" : "Yours"}</span>{" "}
                    <span>{text(adapters.find((adapter) => adapter.id === service.adapter)?.label) || text(service.adapter)}</span>{" "}
                    {(isAdmin || !service.shared) && (
                      <>
                        <Button
                          onClick={() =>
                            setEditing({
                              id: text(service.id),
                              kind,
                              name: text(service.name),
                              adapter: text(service.adapter),
                              shared: service.shared === true,
                              key: KEEP_KEY,
                              newKey: "",
                              address: text(service.url),
                              options: isPlainObject(service.options) ? (service.options as Record<string, string>) : {},
                            })
                          }
                        >
                          Edit
                        </Button>
                        <Button onClick={() => void remove(service)}>
                          Delete
                        </Button>
                      </>
                    )}
                  </li>
                ))}
              </ul>
            )}
            <ChoicePicker
              field={`${kind}_service`}
              label="Use for me"
              first={`Instance default (${instanceDefault ? text(instanceDefault.name) : "none"})`}
              services={ofKind}
              revertTo={text(settings[`${kind}_service`])}
            />
            {isAdmin && (
              <>
                <ChoicePicker field={`instance_${kind}_service`} label="Instance default" first="None" services={ofKind} revertTo={text(settings[`instance_${kind}_service`])} />
                <p className="settings-hint">Everyone without their own choice gets this one, on this instance's key.</p>
              </>
            )}
            {editing?.kind === kind ? (
              <ServiceForm
                draft={editing}
                adapters={adapters}
                onDone={() => {
                  setEditing(null);
                  void load();
                }}
              />
            ) : (
              <Button
                onClick={() => setEditing({ id: null, kind, name: "", adapter: "", shared: false, key: NEW_KEY, newKey: "", address: "", options: {} })}
              >
                Add a service
              </Button>
            )}
          </section>
        );
      })}
    </>
  );
}
