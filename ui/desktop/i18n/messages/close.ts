import type { NamespaceTexts } from "../../../client/i18n/types";

export const close: NamespaceTexts = {
  active: {
    en: "Ovra stayed open to avoid interrupting {busy}. You can minimize this window.",
    es: "Ovra sigue abierto para no interrumpir {busy}. Puedes minimizar esta ventana.",
  },
  unknown: {
    en: "Ovra couldn’t check whether work is still running. Try closing again in a moment.",
    es: "Ovra no pudo comprobar si hay tareas en curso. Intenta cerrar la ventana en un momento.",
  },
  dismiss: { en: "Got it", es: "Entendido" },
};
