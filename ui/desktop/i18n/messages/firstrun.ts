import type { NamespaceTexts } from "../../../client/i18n/types";

export const firstrun: NamespaceTexts = {
  title: { en: "Set up Ovra on this computer", es: "Configura Ovra en esta computadora" },
  saveFailed: { en: "That couldn't be saved.", es: "No se pudo guardar." },
  done: {
    en: "All set. You can change any of this in Settings.",
    es: "Todo listo. Puedes cambiar esto cuando quieras en Configuración.",
  },
  start: { en: "Start", es: "Empezar" },
  next: { en: "Next", es: "Siguiente" },
  skip: { en: "Skip", es: "Omitir" },
  email: { en: "Email", es: "Correo" },
  password: { en: "Password", es: "Contraseña" },
  signIn: { en: "Sign in", es: "Iniciar sesión" },
  signInFailed: { en: "Couldn't sign in.", es: "No se pudo iniciar sesión." },
  computerName: { en: "This computer's name", es: "Nombre de esta computadora" },
  "share.question": {
    en: "What can your agents use on this computer?",
    es: "¿Qué pueden usar tus agentes en esta computadora?",
  },
};
