import type { NamespaceTexts } from "../../../client/i18n/types";

export const common: NamespaceTexts = {
  didNotWork: { en: "That didn't work.", es: "Eso no funcionó." },
};
