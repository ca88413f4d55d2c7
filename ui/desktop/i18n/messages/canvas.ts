import type { NamespaceTexts } from "../../../client/i18n/types";

export const canvas: NamespaceTexts = {
  title: { en: "Canvas", es: "Lienzo" },
  empty: { en: "Nothing on the canvas yet.", es: "Todavía no hay nada en el lienzo." },
  resize: { en: "Resize the canvas", es: "Cambiar el tamaño del lienzo" },
  dragToResize: { en: "Drag to resize", es: "Arrastra para cambiar el tamaño" },
  maximize: { en: "Maximize the canvas", es: "Maximizar el lienzo" },
  maximizeShort: { en: "Maximize", es: "Maximizar" },
  restore: { en: "Restore the canvas", es: "Restaurar el lienzo" },
  restoreShort: { en: "Restore", es: "Restaurar" },
  close: { en: "Close the canvas", es: "Cerrar el lienzo" },
  firstChars: { en: "Showing the first {count} characters.", es: "Se muestran los primeros {count} caracteres." },
  firstLines: {
    en: "Showing the first {lines} lines ({shown} of {total} characters).",
    es: "Se muestran las primeras {lines} líneas ({shown} de {total} caracteres).",
  },
  someRows: { en: "Showing {shown} of {total} rows.", es: "Se muestran {shown} de {total} filas." },
  chartFallback: {
    en: "This chart's data (nothing in it to draw):",
    es: "Datos de la gráfica (no hay nada que dibujar):",
  },
  imageShown: { en: "An image the agent showed:", es: "Una imagen que mostró el agente:" },
  pageShown: { en: "A web page the agent showed:", es: "Una página web que mostró el agente:" },
  notWebLink: {
    en: "This link can't be opened: it isn't a web address.",
    es: "Este enlace no se puede abrir: no es una dirección web.",
  },
  drawFailed: { en: "This couldn't be drawn: {why}", es: "No se pudo dibujar: {why}" },
  pictureNotLoaded: {
    en: "Couldn't load this picture. Ask the agent to show it again.",
    es: "No se pudo cargar esta imagen. Pídele al agente que la muestre otra vez.",
  },
  pictureTooBig: {
    en: "This picture is too big to show here.",
    es: "Esta imagen es demasiado grande para mostrarla aquí.",
  },
  imageAlt: { en: "Image", es: "Imagen" },
  updateForPage: {
    en: "Update Ovra on this computer to show this page.",
    es: "Actualiza Ovra en esta computadora para ver esta página.",
  },
  pageTitle: { en: "Page", es: "Página" },
  unknownKind: {
    en: "Ovra can't show this kind of item yet: {kind}",
    es: "Ovra todavía no puede mostrar este tipo de contenido: {kind}",
  },
  "net.anySite": { en: "any website", es: "cualquier sitio web" },
  "net.two": { en: "{a} and {b}", es: "{a} y {b}" },
  "net.more": { en: "{a} and {count} more", es: "{a} y {count} más" },
  "net.reaches": { en: "Can reach {sites}", es: "Puede entrar a {sites}" },
  "net.wants": { en: "Wants to reach {sites}", es: "Quiere entrar a {sites}" },
  "net.block": { en: "Block", es: "Bloquear" },
  "net.allow": { en: "Allow…", es: "Permitir…" },
};
