import { useState } from "react";
import { useLocale } from "../i18n/useLocale";
import { useTranslate } from "../i18n/useTranslate";
import { Button, Dialog, IconCopy, IconMail, IconWhatsApp, TextArea, TextField } from "../kit";
import { dayAndMonth } from "../kit/relativeTimes";
import { OUTSIDE_LINK } from "../kit/safeLink";
import { mailShareAddress, whatsappShareAddress } from "./shareLinks";
import type { InviteShare } from "./teamData";

/**
 * Hands a new invitation to the person's own WhatsApp or mail: Ovra sends nothing itself,
 * so the invited person sees it comes from someone they know.
 */
export function ShareInviteDialog({ share, teamName, onClose }: { share: InviteShare; teamName: string; onClose: () => void }) {
  const t = useTranslate();
  const { locale } = useLocale();
  const [copied, setCopied] = useState<"message" | "link" | null>(null);
  const [copyFailed, setCopyFailed] = useState(false);
  const { invite, link, message } = share;
  const phone = invite.kind === "phone" ? invite.address : null;
  const whatsapp = whatsappShareAddress(phone, message);
  const mail = mailShareAddress(invite.kind === "email" ? invite.address : "", t("teams.share.subject", { team: teamName }), message);
  const expires = invite.expiresAt ? dayAndMonth(new Date(invite.expiresAt), locale) : "";

  const copy = async (what: "message" | "link") => {
    try {
      if (!navigator.clipboard) throw new Error("no clipboard");
      await navigator.clipboard.writeText(what === "message" ? message : link);
      setCopied(what);
    } catch {
      setCopyFailed(true);
    }
  };

  return (
    <Dialog
      title={invite.displayName ? t("teams.share.title", { name: invite.displayName }) : t("teams.share.titleAnonymous")}
      closeLabel={t("teams.common.close")}
      onClose={onClose}
      className="share-invite-dialog"
      footer={
        <Button variant="primary" onClick={onClose}>
          {t("teams.share.done")}
        </Button>
      }
    >
      <p className="share-invite-dialog__lead">{t("teams.share.lead")}</p>
      <ul className="share-invite-dialog__ways">
        <li>
          {/* A new window without opener: the desktop hands such an address to the browser. */}
          <a className="kit-button kit-button--secondary share-invite-dialog__app" href={whatsapp} {...OUTSIDE_LINK}>
            <IconWhatsApp className="kit-icon" aria-hidden="true" focusable="false" />
            {t("teams.share.whatsapp")}
          </a>
          <span className="settings-hint">{t("teams.share.whatsappHint")}</span>
        </li>
        <li>
          <a className="kit-button kit-button--secondary share-invite-dialog__app" href={mail}>
            <IconMail className="kit-icon" aria-hidden="true" focusable="false" />
            {t("teams.share.mail")}
          </a>
          <span className="settings-hint">{t("teams.share.mailHint")}</span>
        </li>
        <li>
          <Button icon={IconCopy} onClick={() => void copy("message")}>
            {copied === "message" ? t("teams.share.copied") : t("teams.share.copyInvitation")}
          </Button>
          <span className="settings-hint">{t("teams.share.copyInvitationHint")}</span>
        </li>
      </ul>
      <div className="share-invite-dialog__link">
        <TextField aria-label={t("teams.pending.linkLabel")} readOnly value={link} onFocus={(event) => event.target.select()} />
        <Button size="small" onClick={() => void copy("link")}>
          {copied === "link" ? t("teams.share.copied") : t("teams.share.copy")}
        </Button>
      </div>
      {copyFailed ? (
        <>
          <p role="alert" className="team-dialog__error">
            {t("teams.share.copyFailed")}
          </p>
          <TextArea aria-label={t("teams.share.message")} readOnly value={message} rows={5} onFocus={(event) => event.target.select()} />
        </>
      ) : null}
      <p className="settings-hint">
        {invite.kind === "email" ? t("teams.share.limitEmail", { address: invite.address, date: expires }) : t("teams.share.limitPhone", { date: expires })}
      </p>
    </Dialog>
  );
}
