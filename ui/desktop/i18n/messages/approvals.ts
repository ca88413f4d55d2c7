import type { NamespaceTexts } from "../../../client/i18n/types";

export const approvals: NamespaceTexts = {
  anAgent: { en: "An agent", es: "Un agente" },
  doSomething: { en: "Do something on this computer", es: "Hacer algo en esta computadora" },
  alreadyAnswered: {
    en: "That question was already answered elsewhere, or had expired.",
    es: "Esa pregunta ya se respondió en otro lugar, o ya había vencido.",
  },
  tooLate: {
    en: "Your answer came too late: the question had expired, so it was denied.",
    es: "Tu respuesta llegó tarde: la pregunta había vencido, así que se negó.",
  },
  notSent: { en: "Your answer couldn't be sent.", es: "No se pudo enviar tu respuesta." },
  notReached: {
    en: "Your answer didn't reach Ovra on this computer.",
    es: "Tu respuesta no llegó a Ovra en esta computadora.",
  },
};
