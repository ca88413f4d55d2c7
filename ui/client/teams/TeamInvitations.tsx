import { useCallback, useEffect, useState } from "react";
import { apiClient } from "../api/apiClient";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Actions, Button, Dialog, IconMail, IconWhatsApp, Radio, TextField } from "../kit";
import { dayAndMonth } from "../kit/relativeTimes";
import { useRequestGuard } from "../kit/useRequestGuard";
import { matchingInvite, shownPhone } from "./invitePhones";
import { ShareInviteDialog } from "./ShareInviteDialog";
import { errorCode, failureText, inviteShare, teamInvites, teamsChanged, type InviteShare, type TeamInvite } from "./teamData";

/** A team holds at most this many invitations waiting for an answer. */
export const PENDING_MAX = 20;

const SHOWN_STATUSES = new Set(["pending", "expired", "declined"]);

/** The invitations tab: the invite form and the invitations sent. */
export function TeamInvitations({ teamId, teamName }: { teamId: string; teamName: string }) {
  const t = useTranslate();
  const [invites, setInvites] = useState<TeamInvite[] | "failed" | null>(null);
  const [loadError, setLoadError] = useState("");
  const [share, setShare] = useState<InviteShare | null>(null);
  const begin = useRequestGuard(teamId);
  const load = useCallback(() => {
    const current = begin();
    apiClient.teams.invites(teamId).then(
      (answer) => current() && setInvites(teamInvites(answer)),
      (failure) => {
        if (!current()) return;
        setLoadError(failureText(failure, t("teams.pending.failed")));
        setInvites("failed");
      },
    );
  }, [teamId, begin, t]);
  useEffect(load, [load]);

  if (invites === null) return <p role="status" className="settings-loading">…</p>;
  if (invites === "failed")
    return (
      <p role="alert" className="team-dialog__error">
        {loadError}{" "}
        <Button size="small" onClick={() => {
          setInvites(null);
          load();
        }}>
          {t("teams.pending.retry")}
        </Button>
      </p>
    );
  const pending = invites.filter((invite) => invite.status === "pending").length;
  const shared = (answer: InviteShare) => {
    setShare(answer);
    teamsChanged();
    load();
  };
  return (
    <div className="team-invitations">
      <InviteForm teamId={teamId} invites={invites} pending={pending} onShare={shared} />
      <PendingList teamId={teamId} invites={invites.filter((invite) => SHOWN_STATUSES.has(invite.status))} pending={pending} onShare={shared} onChanged={() => {
        teamsChanged();
        load();
      }} />
      {share ? <ShareInviteDialog share={share} teamName={teamName} onClose={() => setShare(null)} /> : null}
    </div>
  );
}

function InviteForm({ teamId, invites, pending, onShare }: { teamId: string; invites: readonly TeamInvite[]; pending: number; onShare: (share: InviteShare) => void }) {
  const t = useTranslate();
  const [kind, setKind] = useState<"email" | "phone">("email");
  const [address, setAddress] = useState("");
  const [name, setName] = useState("");
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [existing, setExisting] = useState<TeamInvite | null>(null);
  const begin = useRequestGuard(teamId);
  const choose = (next: "email" | "phone") => {
    setKind(next);
    setAddress("");
    setError(null);
    setExisting(null);
  };
  const create = async () => {
    if (address.trim() === "" || creating) return;
    const current = begin();
    setCreating(true);
    setError(null);
    setExisting(null);
    const body: Record<string, string> = { kind, address: address.trim() };
    if (name.trim() !== "") body.display_name = name.trim();
    try {
      const answer = inviteShare(await apiClient.teams.createInvite(teamId, body));
      if (!current()) return;
      setAddress("");
      setName("");
      if (answer) onShare(answer);
    } catch (failure) {
      if (!current()) return;
      setError(failureText(failure, t("teams.invite.failed")));
      if (errorCode(failure) === "teams.invite.already_pending") setExisting(matchingInvite(invites, kind, address));
    } finally {
      if (current()) setCreating(false);
    }
  };
  const resend = async (invite: TeamInvite) => {
    const current = begin();
    setCreating(true);
    try {
      const answer = inviteShare(await apiClient.teams.resendInvite(teamId, invite.id));
      if (!current()) return;
      setExisting(null);
      setError(null);
      setAddress("");
      if (answer) onShare(answer);
    } catch (failure) {
      if (current()) setError(failureText(failure, t("teams.pending.failed")));
    } finally {
      if (current()) setCreating(false);
    }
  };
  return (
    <form
      className="invite-form"
      onSubmit={(event) => {
        event.preventDefault();
        void create();
      }}
    >
      <div role="radiogroup" aria-label={t("teams.invite.by")} className="invite-form__kind">
        <span className="kit-field__label">{t("teams.invite.by")}</span>
        <Radio name={`invite-kind-${teamId}`} label={t("teams.invite.email")} checked={kind === "email"} onChange={() => choose("email")} />
        <Radio name={`invite-kind-${teamId}`} label={t("teams.invite.phone")} checked={kind === "phone"} onChange={() => choose("phone")} />
      </div>
      <TextField
        label={kind === "email" ? t("teams.invite.fieldEmail") : t("teams.invite.fieldPhone")}
        hint={kind === "email" ? t("teams.invite.hintEmail") : t("teams.invite.hintPhone")}
        type={kind === "email" ? "email" : "tel"}
        value={address}
        onChange={(event) => setAddress(event.target.value)}
      />
      <TextField
        label={
          <>
            {t("teams.invite.name")} <span className="invite-form__optional">{t("teams.invite.optional")}</span>
          </>
        }
        hint={t("teams.invite.nameHint")}
        value={name}
        onChange={(event) => setName(event.target.value)}
      />
      <p className="settings-hint">{t("teams.invite.limits", { count: pending, max: PENDING_MAX })}</p>
      {error !== null ? (
        <p role="alert" className="team-dialog__error">
          {error}
          {existing ? (
            <>
              {" "}
              <Button size="small" onClick={() => void resend(existing)}>
                {t("teams.invite.resendExisting")}
              </Button>
            </>
          ) : null}
        </p>
      ) : null}
      <Actions>
        <Button type="submit" variant="primary" disabled={address.trim() === "" || creating} busy={creating}>
          {creating ? t("teams.invite.creating") : t("teams.invite.create")}
        </Button>
      </Actions>
    </form>
  );
}

function PendingList({ teamId, invites, pending, onShare, onChanged }: { teamId: string; invites: readonly TeamInvite[]; pending: number; onShare: (share: InviteShare) => void; onChanged: () => void }) {
  const t = useTranslate();
  const { locale } = useLocale();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [link, setLink] = useState<{ id: string; link: string; copied: boolean } | null>(null);
  const [revoking, setRevoking] = useState<TeamInvite | null>(null);
  const begin = useRequestGuard(teamId);
  const date = (iso: string) => (iso ? dayAndMonth(new Date(iso), locale) : "");
  const shownName = (invite: TeamInvite) => invite.displayName || (invite.kind === "phone" ? shownPhone(invite.address) : invite.address);

  // One action at a time: a press while one is out does nothing.
  const act = async (work: () => Promise<void>) => {
    if (busy) return;
    const current = begin();
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      if (current()) setError(failureText(failure, t("teams.pending.failed")));
    } finally {
      if (current()) setBusy(false);
    }
  };
  const viewLink = (invite: TeamInvite) =>
    act(async () => {
      const answer = await apiClient.teams.inviteLink(teamId, invite.id);
      setLink({ id: invite.id, link: typeof answer?.link === "string" ? answer.link : "", copied: false });
    });
  const resend = (invite: TeamInvite) =>
    act(async () => {
      const answer = inviteShare(await apiClient.teams.resendInvite(teamId, invite.id));
      if (answer) onShare(answer);
    });
  const revoke = (invite: TeamInvite) =>
    act(async () => {
      await apiClient.teams.revokeInvite(teamId, invite.id);
      setRevoking(null);
      onChanged();
    });

  return (
    <section className="pending-invites" aria-label={t("teams.pending.heading", { count: pending, max: PENDING_MAX })}>
      <h4 className="pending-invites__heading">{t("teams.pending.heading", { count: pending, max: PENDING_MAX })}</h4>
      {error !== null ? (
        <p role="alert" className="team-dialog__error">
          {error}
        </p>
      ) : null}
      <ul className="pending-invites__list">
        {invites.map((invite) => {
          const Icon = invite.kind === "phone" ? IconWhatsApp : IconMail;
          const address = invite.kind === "phone" ? shownPhone(invite.address) : invite.address;
          const state =
            invite.status === "pending"
              ? t("teams.pending.expires", { date: date(invite.expiresAt) })
              : invite.status === "expired"
                ? t("teams.pending.expired", { date: date(invite.expiresAt) })
                : t("teams.pending.declined", { date: date(invite.usedAt || invite.createdAt) });
          return (
            <li key={invite.id} className="pending-invite" data-invite={invite.id} data-status={invite.status}>
              {invite.kind === "phone" ? (
                <Icon className="kit-icon pending-invite__icon" role="img" aria-label={t("teams.pending.viaWhatsApp")} focusable="false" />
              ) : (
                <Icon className="kit-icon pending-invite__icon" aria-hidden="true" focusable="false" />
              )}
              <span className="pending-invite__text">
                <span className="pending-invite__name">{shownName(invite)}</span>
                {invite.displayName ? <span className="pending-invite__address">{address}</span> : null}
                <span className="pending-invite__dates">
                  {t("teams.pending.invitedOn", { date: date(invite.createdAt) })} · {state}
                </span>
                {link?.id === invite.id ? (
                  <span className="pending-invite__link">
                    <TextField aria-label={t("teams.pending.linkLabel")} readOnly value={link.link} onFocus={(event) => event.target.select()} />
                    <Button size="small" onClick={() => void navigator.clipboard?.writeText(link.link).then(() => setLink({ ...link, copied: true }), () => undefined)}>
                      {link.copied ? t("teams.pending.copied") : t("teams.pending.copy")}
                    </Button>
                  </span>
                ) : null}
              </span>
              <span className="pending-invite__actions">
                {invite.status === "pending" && invite.canCopy ? (
                  <Button size="small" variant="quiet" disabled={busy} onClick={() => void viewLink(invite)}>
                    {t("teams.pending.view")}
                  </Button>
                ) : null}
                {invite.status === "pending" ? (
                  <>
                    <Button size="small" variant="quiet" disabled={busy} onClick={() => void resend(invite)}>
                      {t("teams.pending.refresh")}
                    </Button>
                    <Button size="small" variant="quiet" disabled={busy} onClick={() => setRevoking(invite)}>
                      {t("teams.pending.revoke")}
                    </Button>
                  </>
                ) : null}
                {invite.status === "expired" ? (
                  <>
                    <Button size="small" variant="quiet" disabled={busy} onClick={() => void resend(invite)}>
                      {t("teams.pending.resend")}
                    </Button>
                    <Button size="small" variant="quiet" disabled={busy} onClick={() => void revoke(invite)}>
                      {t("teams.pending.remove")}
                    </Button>
                  </>
                ) : null}
              </span>
            </li>
          );
        })}
      </ul>
      {revoking ? <RevokeQuestion name={shownName(revoking)} busy={busy} onKeep={() => setRevoking(null)} onRevoke={() => void revoke(revoking)} /> : null}
    </section>
  );
}

/** "Keep invitation" holds the focus when the question opens, and Escape keeps it too. */
function RevokeQuestion({ name, busy, onKeep, onRevoke }: { name: string; busy: boolean; onKeep: () => void; onRevoke: () => void }) {
  const t = useTranslate();
  return (
    <Dialog
      title={t("teams.pending.question", { name })}
      onClose={onKeep}
      size="small"
      className="revoke-invite-dialog"
      footer={
        <Actions>
          <Button data-autofocus onClick={onKeep}>
            {t("teams.pending.keep")}
          </Button>
          <Button variant="danger" disabled={busy} busy={busy} onClick={onRevoke}>
            {t("teams.pending.confirm")}
          </Button>
        </Actions>
      }
    >
      {null}
    </Dialog>
  );
}
