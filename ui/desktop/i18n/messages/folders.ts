import type { NamespaceTexts } from "../../../client/i18n/types";

export const folders: NamespaceTexts = {
  home: { en: "Home folder", es: "Carpeta personal" },
};
