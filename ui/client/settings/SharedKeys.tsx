import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { errorText, useSettingsData } from "./settingsContext";
import { Button, TextField } from "../kit";

/** Keys that shared providers use on everyone's behalf: write-only, never read back. */
export function SharedKeys() {
  const { reportError, isOpen } = useSettingsData();
  const [keys, setKeys] = useState<Record<string, unknown>[]>([]);
  const [replacing, setReplacing] = useState<Record<string, string>>({});
  const [added, setAdded] = useState({ name: "", value: "", service: "" });

  const load = useCallback(async () => {
    try {
      const answer = await apiClient.listSystemCredentials();
      const list = isPlainObject(answer) && Array.isArray(answer.credentials) ? answer.credentials : Array.isArray(answer) ? answer : [];
      if (isOpen()) setKeys(list.filter(isPlainObject));
    } catch (error) {
      if (isOpen()) reportError(errorText(error));
    }
  }, [isOpen, reportError]);
  useEffect(() => {
    void load();
  }, [load]);

  /** Runs one change and reads the list again; false when the server refused it. */
  const act = async (work: () => Promise<unknown>): Promise<boolean> => {
    try {
      await work();
    } catch (error) {
      if (isOpen()) reportError(errorText(error));
      return false;
    }
    await load();
    return true;
  };

  return (
    <section className="settings-section">
      <h4>Shared provider keys</h4>
      <ul>
        {keys.map((key) => {
          const name = String(key.name ?? "");
          const users = Array.isArray(key.used_by) ? key.used_by.map(String) : [];
          return (
            <li key={name}>
              <strong>{name}</strong> <span>{String(key.service ?? "")}</span>{" "}
              <span className="settings-hint">{users.length > 0 ? `used by ${users.join(", ")}` : "not used"}</span>
              <TextField
                type="password"
                autoComplete="off"
                aria-label={`New value for ${name}`}
                value={replacing[name] ?? ""}
                onChange={(event) => setReplacing({ ...replacing, [name]: event.target.value })}
              />
              <Button
                disabled={!replacing[name]}
                onClick={() =>
                  void act(() => apiClient.putSystemCredential(name, replacing[name]!)).then(
                    // A refused value stays typed, to be corrected or sent again.
                    (done) => done && isOpen() && setReplacing((current) => ({ ...current, [name]: "" })),
                  )
                }
              >
                Replace
              </Button>
              <Button
                onClick={() => {
                  if (window.confirm(`Delete shared key "${name}"? Shared providers that use it will stop working.`)) {
                    void act(() => apiClient.deleteSystemCredential(name));
                  }
                }}
              >
                Delete
              </Button>
            </li>
          );
        })}
      </ul>
      <label>
        Key name <TextField value={added.name} onChange={(event) => setAdded({ ...added, name: event.target.value })} />
      </label>
      <label>
        Value <TextField type="password" autoComplete="off" value={added.value} onChange={(event) => setAdded({ ...added, value: event.target.value })} />
      </label>
      <label>
        Service (optional) <TextField value={added.service} onChange={(event) => setAdded({ ...added, service: event.target.value })} />
      </label>
      <Button
        disabled={added.name.trim() === "" || added.value === ""}
        onClick={() =>
          void act(() =>
            apiClient.putSystemCredential(added.name.trim(), added.value, added.service.trim() === "" ? undefined : added.service.trim()),
          ).then((done) => done && isOpen() && setAdded({ name: "", value: "", service: "" }))
        }
      >
        Add shared key
      </Button>
    </section>
  );
}
