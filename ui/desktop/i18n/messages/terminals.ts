import type { NamespaceTexts } from "../../../client/i18n/types";

export const terminals: NamespaceTexts = {
  title: {
    en: { one: "ovra terminal", other: "ovra terminals" },
    es: { one: "terminal de ovra", other: "terminales de ovra" },
  },
  working: { en: "working", es: "trabajando" },
  idle: { en: "idle", es: "inactiva" },
  aTerminal: { en: "A terminal", es: "Una terminal" },
  goTo: { en: "Go to it", es: "Ir a ella" },
  notFound: { en: "That terminal's window couldn't be found.", es: "No se encontró la ventana de esa terminal." },
};
