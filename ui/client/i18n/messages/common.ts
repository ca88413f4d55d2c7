import type { NamespaceTexts } from "../types";

export const common: NamespaceTexts = {
  brand: { en: "Ovra", es: "Ovra" },
  cancel: { en: "Cancel", es: "Cancelar" },
  save: { en: "Save", es: "Guardar" },
  back: { en: "Back", es: "Volver" },
  close: { en: "Close", es: "Cerrar" },
  delete: { en: "Delete", es: "Eliminar" },
  edit: { en: "Edit", es: "Editar" },
  remove: { en: "Remove", es: "Quitar" },
  open: { en: "Open", es: "Abrir" },
  reload: { en: "Reload", es: "Recargar" },
  stop: { en: "Stop", es: "Detener" },
  reply: { en: "Reply", es: "Responder" },
  done: { en: "Done", es: "Listo" },
  loading: { en: "Loading…", es: "Cargando…" },
  saving: { en: "Saving…", es: "Guardando…" },
  saved: { en: "Saved", es: "Guardado" },
  download: { en: "Download", es: "Descargar" },
  boxFailed: { en: "This part of the window ran into a problem.", es: "Esta parte de la ventana tuvo un problema." },
  tryAgain: { en: "Try again", es: "Reintentar" },
};
