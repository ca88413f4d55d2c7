import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { Actions, Button, Dialog, Radio, Switch, TextArea } from "../kit";
import { isPlainObject } from "../kit/isPlainObject";
import { isServiceOff } from "../kit/serviceOff";
import { useRequestGuard } from "../kit/useRequestGuard";
import { errorCode as whatsappCode } from "../whatsapp/errors";
import { WhatsAppLinkStep } from "../whatsapp/WhatsAppLinkStep";
import { memberName } from "./memberNames";
import { failureText, teamMembers } from "./teamData";
import { numberLines, numberStatus } from "./teamWhatsAppRules";

// The team WhatsApp screens speak English only, as the other administrative screens do.

interface TeamNumber {
  accountId: string;
  number: string;
  status: string;
  who: "anyone" | "listed";
  allowed: string[];
  blocked: string[];
  teammates: { userId: string; number: string }[];
}

interface Group {
  jid: string;
  subject: string;
  size: number | null;
  allowed: boolean;
  channelId: string | null;
}

const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string") : []);
const str = (value: unknown) => (typeof value === "string" ? value : "");

function readNumber(answer: unknown): TeamNumber | null {
  const account = isPlainObject(answer) ? answer.account : null;
  if (!isPlainObject(account) || typeof account.account_id !== "string") return null;
  return {
    accountId: account.account_id,
    number: str(account.number),
    status: str(account.status),
    who: account.who === "listed" ? "listed" : "anyone",
    allowed: texts(account.allowed),
    blocked: texts(account.blocked),
    teammates: (Array.isArray(account.teammates) ? account.teammates.filter(isPlainObject) : []).map((entry) => ({ userId: str(entry.user_id), number: str(entry.number) })),
  };
}

function readGroups(answer: unknown): Group[] {
  const list = Array.isArray(answer) ? answer : isPlainObject(answer) && Array.isArray(answer.groups) ? answer.groups : [];
  return list
    .filter(isPlainObject)
    .filter((group) => typeof group.jid === "string")
    .map((group) => ({ jid: group.jid as string, subject: str(group.subject), size: typeof group.size === "number" ? group.size : null, allowed: group.allowed === true, channelId: typeof group.channel_id === "string" ? group.channel_id : null }));
}

/** The manager's tab: the agent's own WhatsApp number, who may write to it, its groups and teammates. */
export function TeamWhatsAppTab({ teamId, agentId }: { teamId: string; agentId: string }) {
  const [account, setAccount] = useState<TeamNumber | null | "off" | "failed" | undefined>(undefined);
  const [failure, setFailure] = useState("");
  const [linking, setLinking] = useState(false);
  const begin = useRequestGuard(`${teamId}/${agentId}`);
  const load = useCallback(() => {
    const current = begin();
    apiClient.teamWhatsApp.get(teamId, agentId).then(
      (answer) => current() && setAccount(readNumber(answer)),
      (error) => {
        if (!current()) return;
        setFailure(failureText(error, "Couldn’t load the WhatsApp number. Try again."));
        setAccount(isServiceOff(error) ? "off" : "failed");
      },
    );
  }, [teamId, agentId, begin]);
  useEffect(load, [load]);

  // WhatsApp turned off on this server: the tab shows nothing at all.
  if (account === "off") return null;
  if (account === undefined) return <p role="status">…</p>;
  if (account === "failed")
    return (
      <p role="alert" className="team-dialog__error">
        {failure}{" "}
        <Button size="small" onClick={load}>
          Retry
        </Button>
      </p>
    );
  const startLink = async () => {
    try {
      const answer = readNumber(await apiClient.teamWhatsApp.link(teamId, agentId));
      if (answer) setAccount(answer);
      setLinking(true);
    } catch (error) {
      setFailure(failureText(error, "Couldn’t start linking. Try again."));
    }
  };
  if (linking && account)
    return (
      <WhatsAppLinkStep
        accountId={account.accountId}
        mode="shared"
        pair={() => apiClient.teamWhatsApp.pair(teamId, agentId)}
        status={() => apiClient.teamWhatsApp.status(teamId, agentId)}
        wording={{ scanTitle: "Scan with the agent’s phone", phoneStep: "Open WhatsApp on the phone with the agent’s number", exitLabel: "Back", errorContext: "team" }}
        onLinked={() => {
          setLinking(false);
          load();
        }}
        onBack={() => setLinking(false)}
        onExit={() => setLinking(false)}
        onRemove={() => setLinking(false)}
      />
    );
  if (account === null)
    return (
      <div className="team-whatsapp">
        <p>
          Give this agent a WhatsApp number of its own. Anyone who writes to it gets their own private conversation with the agent; teammates can link their phone so it knows them.
          Use a number only for this agent: WhatsApp may block a number that looks automated, so avoid one you can’t lose. Its usage is billed to you.
        </p>
        {failure ? <p role="alert" className="team-dialog__error">{failure}</p> : null}
        <Button variant="primary" onClick={() => void startLink()}>
          Link a number
        </Button>
      </div>
    );
  return <LinkedNumber teamId={teamId} agentId={agentId} account={account} onAccount={setAccount} onRelink={() => void startLink()} onUnlinked={() => setAccount(null)} />;
}

function LinkedNumber({ teamId, agentId, account, onAccount, onRelink, onUnlinked }: { teamId: string; agentId: string; account: TeamNumber; onAccount: (account: TeamNumber) => void; onRelink: () => void; onUnlinked: () => void }) {
  const status = numberStatus(account.status, account.number);
  const [who, setWho] = useState(account.who);
  const [allowed, setAllowed] = useState(account.allowed.join("\n"));
  const [blocked, setBlocked] = useState(account.blocked.join("\n"));
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [groups, setGroups] = useState<Group[] | null>(null);
  const [contacts, setContacts] = useState<{ id: string; name: string; number: string }[]>([]);
  // Teammates are named from the team's members; unread, they show by number alone.
  const [names, setNames] = useState<Map<string, string>>(new Map());
  const [unlinking, setUnlinking] = useState(false);
  const [busy, setBusy] = useState(false);
  const begin = useRequestGuard(`${teamId}/${agentId}`);
  const connected = account.status === "open";

  useEffect(() => {
    if (!connected) return;
    let live = true;
    apiClient.teamWhatsApp.groups(teamId, agentId).then(
      (answer) => live && setGroups(readGroups(answer)),
      () => live && setGroups([]),
    );
    apiClient.teamWhatsApp.contacts(teamId, agentId).then(
      (answer) =>
        live &&
        setContacts(
          (isPlainObject(answer) && Array.isArray(answer.contacts) ? answer.contacts.filter(isPlainObject) : []).map((entry) => ({ id: str(entry.contact_id), name: str(entry.name), number: str(entry.number) })),
        ),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [teamId, agentId, connected, account.status]);

  const hasTeammates = account.teammates.length > 0;
  useEffect(() => {
    if (!hasTeammates) return;
    let live = true;
    apiClient.teams.members(teamId).then(
      (answer) => live && setNames(new Map(teamMembers(answer).map((member) => [member.userId, memberName(member)]))),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [teamId, hasTeammates]);

  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    const current = begin();
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      if (current()) setError(failureText(failure, "Couldn’t do that. Try again."));
    } finally {
      if (current()) setBusy(false);
    }
  };
  const saveAccess = () =>
    run(async () => {
      const answer = readNumber(await apiClient.teamWhatsApp.setAccess(teamId, agentId, { who, allowed: who === "listed" ? numberLines(allowed) : [], blocked: numberLines(blocked) }));
      if (answer) onAccount(answer);
      setSaved(true);
    });
  const toggleGroup = (group: Group, on: boolean) =>
    run(async () => {
      const answer = await apiClient.teamWhatsApp.setGroup(teamId, agentId, group.jid, on);
      const fresh = isPlainObject(answer) ? answer : {};
      setGroups((current) =>
        (current ?? []).map((candidate) =>
          candidate.jid === group.jid ? { ...candidate, allowed: fresh.allowed === true, channelId: typeof fresh.channel_id === "string" ? fresh.channel_id : candidate.channelId } : candidate,
        ),
      );
    });
  const unlink = () =>
    run(async () => {
      try {
        await apiClient.teamWhatsApp.unlink(teamId, agentId);
      } catch (failure) {
        // Already gone counts as done.
        if (whatsappCode(failure) !== "not_found") throw failure;
      }
      setUnlinking(false);
      onUnlinked();
    });

  return (
    <div className="team-whatsapp">
      <p className="team-whatsapp__status" data-status={account.status}>
        {account.number ? `${account.number} — ` : ""}
        {status.words}{" "}
        {status.relink ? (
          <Button size="small" onClick={onRelink}>
            Link the phone
          </Button>
        ) : null}
      </p>
      {error !== null ? <p role="alert" className="team-dialog__error">{error}</p> : null}
      <section className="team-whatsapp__section" aria-label="Who may write">
        <h4>Who may write</h4>
        <div role="radiogroup" aria-label="Who may write">
          <Radio name={`team-wa-who-${agentId}`} label="Anyone" checked={who === "anyone"} onChange={() => setWho("anyone")} />
          <Radio name={`team-wa-who-${agentId}`} label="Only these numbers" checked={who === "listed"} onChange={() => setWho("listed")} />
        </div>
        {who === "listed" ? <TextArea aria-label="Only these numbers" value={allowed} rows={3} onChange={(event) => { setAllowed(event.target.value); setSaved(false); }} /> : null}
        <TextArea label="Blocked numbers" value={blocked} rows={3} onChange={(event) => { setBlocked(event.target.value); setSaved(false); }} />
        <p className="settings-hint">One number per line, with its country code. Numbers are checked on WhatsApp, so the phone must be connected. Teammates who linked their phone can always write.</p>
        <Actions>
          {saved ? <span role="status">Saved</span> : null}
          <Button disabled={busy} onClick={() => void saveAccess()}>
            Save who may write
          </Button>
        </Actions>
      </section>
      <section className="team-whatsapp__section" aria-label="Customer groups">
        <h4>Customer groups</h4>
        <p className="settings-hint">The agent answers only in groups switched on here. Blocked numbers are ignored in groups too.</p>
        {!connected ? (
          <p>Not connected: its groups show once the phone is.</p>
        ) : groups === null ? (
          <p role="status">…</p>
        ) : groups.length === 0 ? (
          <p>None yet. Someone adds the number to a group from their phone.</p>
        ) : (
          <ul className="team-whatsapp__groups">
            {groups.map((group) => (
              <li key={group.jid} data-group={group.jid}>
                <span className="team-whatsapp__group-name">{group.subject}</span>
                <span className="settings-hint">
                  {group.size !== null ? `${group.size}${group.size === 1 ? " person" : " people"}` : ""}
                  {group.allowed && group.channelId ? `${group.size !== null ? " · " : ""}Answered in its own external channel, “${group.subject}”` : ""}
                </span>
                <Switch label="Answer in this group" checked={group.allowed} disabled={busy} onCheckedChange={(on) => void toggleGroup(group, on)} />
              </li>
            ))}
          </ul>
        )}
      </section>
      <section className="team-whatsapp__section" aria-label="Teammates on WhatsApp">
        <h4>Teammates on WhatsApp</h4>
        {account.teammates.length === 0 ? (
          <p>None yet. A teammate links their phone from the agent’s WhatsApp button.</p>
        ) : (
          <ul>
            {account.teammates.map((entry) => (
              <li key={entry.userId}>
                {[names.get(entry.userId), entry.number || "linked"].filter(Boolean).join(" ")}
              </li>
            ))}
          </ul>
        )}
        <h4>People who wrote</h4>
        {contacts.length === 0 ? (
          <p>Nobody yet.</p>
        ) : (
          <ul>
            {contacts.map((contact) => (
              <li key={contact.id}>
                {contact.name} {contact.number}
              </li>
            ))}
          </ul>
        )}
      </section>
      <Actions align="start">
        <Button variant="danger" onClick={() => setUnlinking(true)}>
          Unlink number
        </Button>
      </Actions>
      {unlinking ? (
        <Dialog
          title="Unlink the number? Its conversations stay here."
          onClose={() => setUnlinking(false)}
          size="small"
          footer={
            <Actions>
              <Button data-autofocus onClick={() => setUnlinking(false)}>
                Keep it
              </Button>
              <Button variant="danger" disabled={busy} busy={busy} onClick={() => void unlink()}>
                Unlink
              </Button>
            </Actions>
          }
        >
          {null}
        </Dialog>
      ) : null}
    </div>
  );
}
