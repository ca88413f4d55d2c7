import type { NamespaceTexts } from "../../../client/i18n/types";

export const update: NamespaceTexts = {
  available: { en: "Ovra {version} is available.", es: "Ovra {version} está disponible." },
  download: { en: "Download update", es: "Descargar actualización" },
  later: { en: "Later", es: "Después" },
  downloading: { en: "Downloading Ovra {version}…", es: "Descargando Ovra {version}…" },
  ready: { en: "Ovra {version} is ready. Restart to use it.", es: "Ovra {version} está lista. Reinicia para usarla." },
  restart: { en: "Restart Ovra", es: "Reiniciar Ovra" },
  failed: { en: "The update couldn't be installed.", es: "No se pudo instalar la actualización." },
  retry: { en: "Try again", es: "Reintentar" },
  dismiss: { en: "Dismiss", es: "Cerrar" },
};
