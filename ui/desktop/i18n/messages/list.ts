import type { NamespaceTexts } from "../../../client/i18n/types";

export const list: NamespaceTexts = {
  offRecord: { en: "Off the record", es: "Confidencial" },
  fresh: { en: "Fresh", es: "Desde cero" },
  work: { en: "Work session", es: "Sesión de trabajo" },
  untitled: { en: "New conversation", es: "Conversación nueva" },
  loadFailed: { en: "The conversations could not be loaded.", es: "No se pudieron cargar las conversaciones." },
  noReason: { en: "No reason given.", es: "No se dio ningún motivo." },
};
