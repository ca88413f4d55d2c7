import type { NamespaceTexts } from "../../../client/i18n/types";

export const follow: NamespaceTexts = {
  allMessages: { en: "{agent}, All messages", es: "{agent}, Todos los mensajes" },
  thisConversation: { en: "this conversation", es: "esta conversación" },
};
