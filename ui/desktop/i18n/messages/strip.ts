import type { NamespaceTexts } from "../../../client/i18n/types";

export const strip: NamespaceTexts = {
  noFolder: { en: "No folder", es: "Sin carpeta" },
  work: { en: "Work on this computer…", es: "Trabajar en esta computadora…" },
  hint: {
    en: "What this conversation can reach on this computer: lend it a folder or local tools here.",
    es: "Lo que esta conversación puede usar en esta computadora: préstale aquí una carpeta o herramientas locales.",
  },
  gotIt: { en: "Got it", es: "Entendido" },
  voiceHere: { en: "Voice goes here", es: "La voz va aquí" },
  workInFolder: { en: "📁 Work in a folder…", es: "📁 Trabajar en una carpeta…" },
  threadFolders: { en: "Folders for this thread", es: "Carpetas de este hilo" },
  thisThread: { en: "This thread", es: "Este hilo" },
  addThreadFolder: { en: "📁 Add a folder to this thread…", es: "📁 Agregar una carpeta a este hilo…" },
  addFolder: { en: "📁 Add a folder…", es: "📁 Agregar una carpeta…" },
  lendFolder: { en: "📁 Lend a folder…", es: "📁 Prestar una carpeta…" },
  toolsEveryMessage: {
    en: "Local tools, for all of this agent’s messages",
    es: "Herramientas locales, para todos los mensajes de este agente",
  },
  lend: { en: "Lend", es: "Prestar" },
  lendThing: { en: "Lend {name}", es: "Prestar {name}" },
  stopLending: { en: "Stop lending", es: "Dejar de prestar" },
  stopLendingThing: { en: "Stop lending {name}", es: "Dejar de prestar {name}" },
  stopLendingIn: { en: "Stop lending {name} to {conversation}", es: "Dejar de prestar {name} a {conversation}" },
  thatConversation: { en: "that conversation", es: "esa conversación" },
  aConversation: { en: "a conversation", es: "una conversación" },
  lentInOne: { en: "Lent in one conversation", es: "Prestado en una conversación" },
  folderNotUsed: { en: "That folder couldn't be used.", es: "No se pudo usar esa carpeta." },
  folderNotAdded: { en: "That folder couldn't be added.", es: "No se pudo agregar esa carpeta." },
  folderNotReleased: { en: "Couldn't stop lending that folder.", es: "No se pudo dejar de prestar esa carpeta." },
  noLongerHeld: {
    en: "This conversation no longer had that folder.",
    es: "Esta conversación ya no tenía esa carpeta.",
  },
  alreadyHas: { en: "This conversation already has that folder.", es: "Esta conversación ya tiene esa carpeta." },
};
