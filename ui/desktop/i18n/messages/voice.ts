import type { NamespaceTexts } from "../../../client/i18n/types";

export const voice: NamespaceTexts = {
  title: { en: "Your voice", es: "Tu voz" },
  say: { en: "Say: “{line}”", es: "Di: “{line}”" },
  gettingReady: { en: "Getting ready…", es: "Preparando…" },
  whose: { en: "Whose voice", es: "De quién es la voz" },
  intro: { en: "Register your voice: read five short lines aloud.", es: "Registra tu voz: lee cinco frases cortas en voz alta." },
  register: { en: "Register my voice", es: "Registrar mi voz" },
  done: { en: "Done: Ovra knows your voice.", es: "Listo: Ovra ya conoce tu voz." },
  registering: { en: "Registering your voice…", es: "Registrando tu voz…" },
  registeringSay: { en: "Registering your voice — say: “{line}”", es: "Registrando tu voz — di: “{line}”" },
  notFinished: { en: "Registering your voice didn't finish.", es: "El registro de tu voz no terminó." },
  notStarted: { en: "Registering your voice couldn't start.", es: "No se pudo iniciar el registro de tu voz." },
};
