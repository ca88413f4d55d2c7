import type { ExtraMessages } from "../i18n/types";

// The inbox's invitation texts, until the teams catalog they belong to is written: the
// written catalog wins over these once it holds them.
export const INVITATION_TEXTS: ExtraMessages = {
  en: {
    "teams.inbox.invitation.title": "{inviter} invited you to {team}",
    "teams.inbox.invitation.body": "Join to work with the team and its agents. Expires {date}.",
    "teams.inbox.invitation.join": "Join",
    "teams.inbox.invitation.decline": "Decline",
    "teams.inbox.invitation.tag": "Invitation",
    "teams.inbox.invitation.saved": "Your response was saved. Your Inbox may be out of date.",
    "teams.inbox.invitation.refresh": "Refresh Inbox",
    "teams.inbox.invitation.failed": "Couldn't answer the invitation. Try again.",
  },
  es: {
    "teams.inbox.invitation.title": "{inviter} te invitó a {team}",
    "teams.inbox.invitation.body": "Únete para trabajar con el equipo y sus agentes. Caduca el {date}.",
    "teams.inbox.invitation.join": "Unirme",
    "teams.inbox.invitation.decline": "Rechazar",
    "teams.inbox.invitation.tag": "Invitación",
    "teams.inbox.invitation.saved": "Se guardó tu respuesta. Puede que tu bandeja no esté al día.",
    "teams.inbox.invitation.refresh": "Actualizar la bandeja",
    "teams.inbox.invitation.failed": "No se pudo responder a la invitación. Inténtalo de nuevo.",
  },
};
