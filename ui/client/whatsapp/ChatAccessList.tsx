import { useState } from "react";
import { apiClient } from "../api/apiClient";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, IconClose, IconButton, Select, Switch, TextField } from "../kit";
import { whatsappError } from "./errors";
import { useWording } from "./WhatsAppLinkStep";

export interface AccessEntry {
  effect: "allow" | "deny";
  target: string;
  label: string;
}

export interface ChatAccess {
  read: AccessEntry[];
  send: AccessEntry[];
  applied: boolean;
}

type Written = { effect: "allow" | "deny"; target: string } | { effect: "allow"; phone: string } | { effect: "allow"; group: string } | { effect: "allow"; everyone: true };

export interface ChatAccessListProps {
  accountId: string;
  direction: "read" | "send";
  access: ChatAccess;
  onAccess: (access: ChatAccess) => void;
  /** Only one change of an account runs at a time. */
  busy: boolean;
  run: (work: () => Promise<void>) => Promise<void>;
}

const asWritten = (entries: readonly AccessEntry[]): Written[] => entries.map(({ effect, target }) => ({ effect, target }));

/** Who Ovra may read, or send to, on one number: entries in order, each allowed or denied. */
export function ChatAccessList({ accountId, direction, access, onAccess, busy, run }: ChatAccessListProps) {
  const t = useTranslate();
  const say = useWording();
  const entries = access[direction];
  const [error, setError] = useState<string | null>(null);
  const [phone, setPhone] = useState("");
  const [found, setFound] = useState<string | null>(null);
  const [groups, setGroups] = useState<{ target: string; label: string }[] | null>(null);
  const [group, setGroup] = useState("");
  const never = t(direction === "read" ? "whatsapp.neverRead" : "whatsapp.neverSend");

  const write = (next: Written[]) =>
    run(async () => {
      setError(null);
      try {
        const answer = (await apiClient.chats.putAccess("whatsapp", accountId, direction, next)) as ChatAccess;
        onAccess(answer);
      } catch (failure) {
        setError(say(whatsappError(failure)));
        throw failure;
      }
    });

  const lookUp = () =>
    run(async () => {
      setError(null);
      try {
        const answer = (await apiClient.chats.lookup("whatsapp", accountId, phone)) as { label?: string };
        setFound(answer?.label ?? phone);
      } catch (failure) {
        setError(say(whatsappError(failure)));
      }
    });

  const loadGroups = () =>
    run(async () => {
      setError(null);
      try {
        const answer = (await apiClient.chats.groups("whatsapp", accountId)) as { target: string; label: string }[];
        const list = Array.isArray(answer) ? answer : [];
        setGroups(list);
        setGroup(list[0]?.target ?? "");
      } catch (failure) {
        setError(say(whatsappError(failure)));
      }
    });

  return (
    <div className="wa-access" data-direction={direction}>
      {entries.length === 0 ? <p className="wa-hint">{t("whatsapp.chat.only")}</p> : null}
      <ul className="wa-access__entries">
        {entries.map((entry, index) => (
          <li key={entry.target}>
            <span className="wa-access__label">{entry.label}</span>
            <Switch
              checked={entry.effect === "allow"}
              disabled={busy}
              aria-label={entry.effect === "allow" ? t("whatsapp.denyLabel", { never, label: entry.label }) : t("whatsapp.allowLabel", { label: entry.label })}
              label={entry.effect === "allow" ? t("whatsapp.allowed") : t("whatsapp.denied")}
              onCheckedChange={(on) =>
                void write(asWritten(entries).map((written, at) => (at === index && "target" in written ? { effect: on ? "allow" : "deny", target: written.target } : written))).catch(() => undefined)
              }
            />
            <IconButton
              icon={IconClose}
              label={t("whatsapp.removeLabel", { label: entry.label })}
              disabled={busy}
              onClick={() => void write(asWritten(entries).filter((_, at) => at !== index)).catch(() => undefined)}
            />
          </li>
        ))}
      </ul>
      {!access.applied ? <p className="wa-hint">{t("whatsapp.chat.saved")}</p> : null}
      <div className="wa-access__add">
        <TextField label={t("whatsapp.phoneNumber")} value={phone} onChange={(event) => { setPhone(event.target.value); setFound(null); }} />
        <Button variant="secondary" disabled={busy || phone.trim() === ""} onClick={() => void lookUp()}>
          {t("whatsapp.lookUp")}
        </Button>
      </div>
      {found !== null ? (
        <Actions align="start">
          <span>{t("whatsapp.chat.found", { label: found })}</span>
          <Button
            variant="primary"
            disabled={busy}
            onClick={() =>
              void write([...asWritten(entries), { effect: "allow", phone: phone.trim() }]).then(
                () => {
                  setPhone("");
                  setFound(null);
                },
                () => undefined,
              )
            }
          >
            {t("whatsapp.addPerson")} {found}
          </Button>
          <Button variant="quiet" onClick={() => setFound(null)}>
            {t("common.cancel")}
          </Button>
        </Actions>
      ) : null}
      <Actions align="start">
        {groups === null ? (
          <Button variant="secondary" disabled={busy} onClick={() => void loadGroups()}>
            {t("whatsapp.newGroup")}
          </Button>
        ) : groups.length === 0 ? (
          <span className="wa-hint">{t("whatsapp.chat.noGroups")}</span>
        ) : (
          <>
            <Select label={t("whatsapp.group")} value={group} onChange={(event) => setGroup(event.target.value)}>
              {groups.map((candidate) => (
                <option key={candidate.target} value={candidate.target}>
                  {candidate.label}
                </option>
              ))}
            </Select>
            <Button variant="secondary" disabled={busy || group === ""} onClick={() => void write([...asWritten(entries), { effect: "allow", group }]).catch(() => undefined)}>
              {t("whatsapp.addGroup")}
            </Button>
          </>
        )}
        {!entries.some((entry) => entry.target === "*") ? (
          <Button variant="secondary" disabled={busy} onClick={() => void write([...asWritten(entries), { effect: "allow", everyone: true }]).catch(() => undefined)}>
            {t("whatsapp.everyone")}
          </Button>
        ) : null}
      </Actions>
      {error !== null ? <p role="alert" className="wa-error">{error}</p> : null}
    </div>
  );
}
