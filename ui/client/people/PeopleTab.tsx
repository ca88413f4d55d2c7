import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, IconButton, IconRefresh, TextField } from "../kit";
import { FormDialog } from "./FormDialog";
import { isPlainObject } from "../kit/isPlainObject";
import { useRequestGuard } from "../kit/useRequestGuard";
import { errorText, useSettingsData } from "../settings/settingsContext";
import { PersonUsage } from "./PersonUsage";
import { teamLimit } from "./priceForms";

export interface Person {
  id: string;
  email: string;
  display_name: string;
  role?: string;
  disabled?: boolean;
  email_verified?: boolean;
  joined_via?: { team_name?: string } | null;
  provisioned?: boolean;
  setup_error?: string;
  is_primary?: boolean;
  team_create_limit?: number | null;
  team_create_limit_default?: number | null;
}

/** Which actions a person's row offers to the administrator looking at it. */
export function personActions(person: Person, myId: string | null, pricesEnabled: boolean) {
  const self = person.id === myId;
  return {
    retry: person.provisioned === false,
    usage: pricesEnabled,
    reset: !person.is_primary || self,
    toggle: !self && !person.is_primary,
  };
}

function PersonForm({ person, myId, onClose, onSaved }: { person: Person; myId: string | null; onClose: () => void; onSaved: () => void }) {
  const translate = useTranslate();
  const [email, setEmail] = useState(person.email);
  const [name, setName] = useState(person.display_name);
  const [limit, setLimit] = useState(person.team_create_limit == null ? "" : String(person.team_create_limit));
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const emailLocked = person.is_primary === true && person.id !== myId;
  const save = async () => {
    const changes: Record<string, unknown> = {};
    try {
      const typedLimit = teamLimit(limit);
      if (typedLimit !== (person.team_create_limit ?? null)) changes.team_create_limit = typedLimit;
    } catch (error) {
      setProblem((error as Error).message);
      return;
    }
    if (!emailLocked && email.trim() !== person.email) changes.email = email.trim();
    if (name.trim() !== person.display_name) changes.display_name = name.trim();
    if (Object.keys(changes).length === 0) return onClose();
    setBusy(true);
    try {
      await apiClient.updatePerson(person.id, changes);
      onSaved();
    } catch (error) {
      setProblem(errorText(error));
      setBusy(false);
    }
  };
  return (
    <FormDialog
      title={`Edit ${person.display_name || person.email}`}
      onClose={onClose}
      onSave={() => void save()}
      busy={busy}
      disabled={name.trim() === "" || email.trim() === ""}
      problem={problem}
    >
      <TextField label="Email" value={email} readOnly={emailLocked} hint={emailLocked ? "Only the primary admin can change their own email." : undefined} onChange={(event) => setEmail(event.target.value)} />
      <TextField label="Name" value={name} onChange={(event) => setName(event.target.value)} />
      <TextField
        label={translate("teams.limit.label")}
        inputMode="numeric"
        value={limit}
        placeholder={translate("teams.limit.default", { max: person.team_create_limit_default ?? 3 })}
        hint={translate("teams.limit.hint")}
        onChange={(event) => setLimit(event.target.value)}
      />
    </FormDialog>
  );
}

function AddPerson({ onClose, onAdded }: { onClose: () => void; onAdded: (answer: Record<string, unknown>) => void }) {
  const [fields, setFields] = useState({ email: "", name: "", password: "" });
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const ready = fields.email.trim() !== "" && fields.name.trim() !== "" && fields.password !== "";
  const add = async () => {
    setBusy(true);
    try {
      const answer = await apiClient.addPerson({ email: fields.email.trim(), display_name: fields.name.trim(), password: fields.password });
      onAdded(isPlainObject(answer) ? answer : {});
    } catch (error) {
      setProblem(errorText(error));
      setBusy(false);
    }
  };
  return (
    <FormDialog title="Add person" saveLabel="Add" onClose={onClose} onSave={() => void add()} busy={busy} disabled={!ready} problem={problem}>
      <TextField label="Email" type="email" value={fields.email} onChange={(event) => setFields({ ...fields, email: event.target.value })} />
      <TextField label="Name" value={fields.name} onChange={(event) => setFields({ ...fields, name: event.target.value })} />
      <TextField label="Temporary password" type="password" value={fields.password} onChange={(event) => setFields({ ...fields, password: event.target.value })} />
    </FormDialog>
  );
}

function ResetPassword({ person, onClose, onDone }: { person: Person; onClose: () => void; onDone: () => void }) {
  const translate = useTranslate();
  const [password, setPassword] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  return (
    <FormDialog
      title={`${translate("teams.people.reset")}: ${person.display_name || person.email}`}
      saveLabel={translate("teams.people.reset")}
      onClose={onClose}
      onSave={async () => {
        setBusy(true);
        try {
          await apiClient.setPersonPassword(person.id, password);
          onDone();
        } catch (error) {
          setProblem(errorText(error));
          setBusy(false);
        }
      }}
      busy={busy}
      disabled={password === ""}
      problem={problem}
    >
      <TextField
        label="New password"
        type="password"
        value={password}
        hint="This is their sign-in password, so this also changes it for other apps that use this sign-in."
        onChange={(event) => setPassword(event.target.value)}
      />
    </FormDialog>
  );
}

/** Everyone who can sign in, for administrators: add, edit, reset, disable, and each one's usage. */
export function PeopleTab() {
  const translate = useTranslate();
  const { reportError } = useSettingsData();
  const begin = useRequestGuard();
  const [people, setPeople] = useState<Person[] | null>(null);
  const [myId, setMyId] = useState<string | null>(null);
  const [pricesEnabled, setPricesEnabled] = useState(false);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [setupErrors, setSetupErrors] = useState<Record<string, string>>({});
  const [usageOf, setUsageOf] = useState<string | null>(null);
  const [editing, setEditing] = useState<Person | null>(null);
  const [resetting, setResetting] = useState<Person | null>(null);
  const [adding, setAdding] = useState(false);

  const load = useCallback(async () => {
    const current = begin();
    try {
      const answer = await apiClient.listPeople();
      if (current()) setPeople(Array.isArray(answer?.users) ? (answer.users as Person[]) : []);
    } catch (error) {
      if (current()) reportError(errorText(error));
    }
  }, [begin, reportError]);
  useEffect(() => {
    void load();
    apiClient.getMe().then(
      (me) => setMyId(isPlainObject(me) && typeof me.id === "string" ? me.id : null),
      () => undefined,
    );
    apiClient.getUsagePrices().then(
      (answer) => setPricesEnabled(isPlainObject(answer) && answer.enabled === true),
      () => setPricesEnabled(false),
    );
  }, [load]);

  const act = async (work: () => Promise<unknown>) => {
    if (busy) return;
    setBusy(true);
    try {
      await work();
      await load();
    } catch (error) {
      reportError(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="people-tab">
      <header className="people-tab__header">
        <h3>People</h3>
        <IconButton icon={IconRefresh} label="Refresh" onClick={() => void load()} />
        <Button variant="primary" onClick={() => setAdding(true)}>
          Add person
        </Button>
      </header>
      <p className="usage-line">Everyone who can sign in to ovra. Disabling a person signs them out and blocks them.</p>
      <p className="usage-line">
        Disable and Reset password change the person&apos;s sign-in account, so they apply everywhere that account is used, including other apps on the same sign-in service.
      </p>
      {note !== null ? (
        <p role="status" className="usage-line">
          {note}
        </p>
      ) : null}
      {people === null ? <p role="status">…</p> : null}
      <ul className="people-list">
        {(people ?? []).map((person) => {
          const can = personActions(person, myId, pricesEnabled);
          const setupError = setupErrors[person.id] ?? person.setup_error ?? "";
          return (
            <li key={person.id} className="people-row" data-person={person.id}>
              <div className="people-row__who">
                <strong>{person.display_name}</strong> <span className="people-row__email">{person.email}</span>
                {person.role === "admin" ? <span className="people-badge">Admin</span> : null}
                {person.disabled ? <span className="people-badge people-badge--warning">Disabled</span> : null}
                {person.email_verified === false ? (
                  <span className="people-badge people-badge--warning">
                    {person.joined_via?.team_name
                      ? translate("teams.people.unverified", { email: person.email, team: person.joined_via.team_name })
                      : translate("teams.people.unverifiedPlain")}
                  </span>
                ) : null}
                {person.provisioned === false ? <span className="people-badge people-badge--warning">Setup didn&apos;t finish</span> : null}
                {setupError ? <span className="people-row__error">{setupError}</span> : null}
              </div>
              <Actions align="start" className="people-row__actions">
                {can.retry ? (
                  <Button
                    size="small"
                    disabled={busy}
                    onClick={() =>
                      void act(async () => {
                        const answer = await apiClient.retryPersonSetup(person.id);
                        const error = isPlainObject(answer) && typeof answer.setup_error === "string" ? answer.setup_error : "";
                        setSetupErrors((errors) => ({ ...errors, [person.id]: error }));
                      })
                    }
                  >
                    Retry setup
                  </Button>
                ) : null}
                <Button size="small" disabled={busy} onClick={() => setEditing(person)}>
                  Edit
                </Button>
                {can.usage ? (
                  <Button size="small" active={usageOf === person.id} aria-expanded={usageOf === person.id} onClick={() => setUsageOf(usageOf === person.id ? null : person.id)}>
                    Usage
                  </Button>
                ) : null}
                {can.reset ? (
                  <Button size="small" disabled={busy} onClick={() => setResetting(person)}>
                    {translate("teams.people.reset")}
                  </Button>
                ) : null}
                {can.toggle ? (
                  <Button size="small" variant={person.disabled ? "secondary" : "danger"} disabled={busy} onClick={() => void act(() => apiClient.updatePerson(person.id, { disabled: !person.disabled }))}>
                    {person.disabled ? translate("teams.people.enable") : translate("teams.people.disable")}
                  </Button>
                ) : null}
              </Actions>
              {usageOf === person.id ? <PersonUsage userId={person.id} /> : null}
            </li>
          );
        })}
      </ul>
      {adding ? (
        <AddPerson
          onClose={() => setAdding(false)}
          onAdded={(answer) => {
            setAdding(false);
            if (typeof answer.id === "string" && typeof answer.setup_error === "string" && answer.setup_error !== "") {
              setSetupErrors((errors) => ({ ...errors, [answer.id as string]: answer.setup_error as string }));
            }
            setNote(answer.linked_existing === true ? "An existing sign-in account was linked; its password wasn't changed." : null);
            void load();
          }}
        />
      ) : null}
      {editing ? (
        <PersonForm
          person={editing}
          myId={myId}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void load();
          }}
        />
      ) : null}
      {resetting ? (
        <ResetPassword
          person={resetting}
          onClose={() => setResetting(null)}
          onDone={() => {
            setResetting(null);
            setNote("Password reset. They are signed out everywhere.");
          }}
        />
      ) : null}
    </section>
  );
}
