import type { NamespaceTexts } from "../../../client/i18n/types";

export const newFolder: NamespaceTexts = {
  agentNotOpened: { en: "That agent couldn't be opened.", es: "No se pudo abrir ese agente." },
  notMoved: {
    en: "The conversation didn't switch to that agent in time. Try again.",
    es: "La conversación no cambió a ese agente a tiempo. Inténtalo otra vez.",
  },
};
