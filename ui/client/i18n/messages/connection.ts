import type { NamespaceTexts } from "../types";

export const connection: NamespaceTexts = {
  "lost.title": { en: "Can't reach Ovra", es: "No se puede conectar con Ovra" },
  "lost.body": {
    en: "Ovra isn’t answering right now. Check your connection, or try again in a moment.",
    es: "Ovra no responde en este momento. Revisa tu conexión o vuelve a intentarlo en un momento.",
  },
  "offline.title": { en: "No internet", es: "Sin internet" },
  "offline.body": {
    en: "This device isn’t connected to the internet. Ovra will try again when it’s back.",
    es: "Este dispositivo no tiene conexión a internet. Ovra lo intentará de nuevo cuando vuelva.",
  },
  retryNow: { en: "Try now", es: "Reintentar ahora" },
  retrying: { en: "Trying again…", es: "Reintentando…" },
  "banner.lost": { en: "Can't reach Ovra. Trying again…", es: "Sin conexión con Ovra. Reintentando…" },
  "banner.offline": { en: "No internet. Trying again…", es: "Sin internet. Reintentando…" },
  "banner.setupFailed": {
    en: "Ovra couldn’t finish setting up your account. Ask your administrator for help.",
    es: "Ovra no pudo terminar de configurar tu cuenta. Pide ayuda a tu administrador.",
  },
  "banner.back": { en: "Connected again", es: "Conectado de nuevo" },
  "send.kept": {
    en: "Not connected: your message is still here. Send it when the connection is back.",
    es: "Sin conexión: tu mensaje sigue aquí. Envíalo cuando vuelva la conexión.",
  },
  "send.ready": {
    en: "Your message is still here. You can send it now.",
    es: "Tu mensaje sigue aquí. Ya puedes enviarlo.",
  },
  "send.scope": {
    en: "Drafts and files stay in this tab only. Closing or reloading clears them.",
    es: "Los borradores y archivos solo se quedan en esta pestaña. Si la cierras o la recargas, se borran.",
  },
  "send.mobile": {
    en: "This tab only. Closing or reloading clears drafts and files. Copy text before switching apps.",
    es: "Solo en esta pestaña. Si la cierras o la recargas, se borran los borradores y archivos. Copia el texto antes de cambiar de app.",
  },
  "send.window": {
    en: "Drafts and files stay in this window only. Quitting or reloading clears them.",
    es: "Los borradores y archivos solo se quedan en esta ventana. Si sales o recargas, se borran.",
  },
  "send.other": { en: "Unsent draft in another chat.", es: "Hay un borrador sin enviar en otro chat." },
  "send.busy": {
    en: "Your message is still here. Send it when the agent finishes.",
    es: "Tu mensaje sigue aquí. Envíalo cuando el agente termine.",
  },
};
