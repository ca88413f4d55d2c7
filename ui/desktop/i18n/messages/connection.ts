import type { NamespaceTexts } from "../../../client/i18n/types";

export const connection: NamespaceTexts = {
  starting: { en: "Starting Ovra…", es: "Iniciando Ovra…" },
  notConnected: { en: "Can't reach Ovra on this computer.", es: "No hay conexión con Ovra en esta computadora." },
  lost: {
    en: "Lost the connection to Ovra on this computer.",
    es: "Se perdió la conexión con Ovra en esta computadora.",
  },
  unreachable: {
    en: "Couldn't reach Ovra. Check your internet connection.",
    es: "No se pudo conectar con Ovra. Revisa tu conexión a internet.",
  },
  notSent: { en: "That couldn't be sent.", es: "No se pudo enviar." },
};
