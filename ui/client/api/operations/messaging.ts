import { downloadCall, mediaCall, named, op, operation, type Body, type Id } from "../operation";
import type { ChatForgotten, ScheduledSend, SendCancelled, WhatsAppPairing, WhatsAppVerification } from "../types";

// The nested groups name their routes "group.operation".
const whatsappRoute = (name: string) => `whatsapp.${name}`;
const chatsRoute = (name: string) => `chats.${name}`;

const account = (channel: Id, accountId: Id) => [channel, accountId];

/** WhatsApp accounts of the user. */
export const whatsappOperations = {
  availability: op(whatsappRoute("availability"), () => ({})),
  listAccounts: op(whatsappRoute("listAccounts"), () => ({})),
  createAccount: op(whatsappRoute("createAccount"), (body: Body) => ({ body })),
  patchAccount: op(whatsappRoute("patchAccount"), (id: Id, label: string) => ({ parameters: [id], body: { label } })),
  deleteAccount: op(whatsappRoute("deleteAccount"), (id: Id) => ({ parameters: [id] })),
  pair: operation<WhatsAppPairing>()(whatsappRoute("pair"), (id: Id) => ({ parameters: [id] })),
  status: op(whatsappRoute("status"), (id: Id) => ({ parameters: [id] })),
  startVerification: operation<WhatsAppVerification>()(whatsappRoute("startVerification"), (id: Id) => ({ parameters: [id] })),
  setAgents: op(whatsappRoute("setAgents"), (id: Id, agents: readonly Body[]) => ({ parameters: [id], body: { agents } })),
  setSwitches: op(whatsappRoute("setSwitches"), (id: Id, switches: Body) => ({ parameters: [id], body: switches })),
};

/** Chat accounts of any channel: who may read and send, groups, chats, scheduled sends and draft files. */
export const chatOperations = {
  accounts: op(chatsRoute("accounts"), () => ({})),
  access: op(chatsRoute("access"), (channel: Id, accountId: Id) => ({ parameters: account(channel, accountId) })),
  putAccess: op(chatsRoute("putAccess"), (channel: Id, accountId: Id, which: "read" | "send", entries: unknown) => ({
    parameters: [...account(channel, accountId), which],
    body: { entries },
  })),
  groups: op(chatsRoute("groups"), (channel: Id, accountId: Id) => ({ parameters: account(channel, accountId) })),
  lookup: op(chatsRoute("lookup"), (channel: Id, accountId: Id, phone: string) => ({
    parameters: account(channel, accountId),
    body: { phone },
  })),
  chatsRead: op(chatsRoute("chatsRead"), (channel: Id, accountId: Id) => ({ parameters: account(channel, accountId) })),
  forget: operation<ChatForgotten>()(chatsRoute("forget"), (channel: Id, accountId: Id, chat: Id) => ({
    parameters: [...account(channel, accountId), chat],
  })),
  send: operation<ScheduledSend>()(chatsRoute("send"), (id: Id) => ({ parameters: [id] })),
  cancelSend: operation<SendCancelled>()(chatsRoute("cancelSend"), (id: Id) => ({ parameters: [id] })),
  draftAttachment: named(chatsRoute("draftAttachment"), async (actionId: Id, index: number) =>
    mediaCall(chatsRoute("draftAttachment"), { parameters: [actionId, index] }),
  ),
  downloadDraftAttachment: named(chatsRoute("downloadDraftAttachment"), async (actionId: Id, index: number, name: string) =>
    downloadCall(chatsRoute("downloadDraftAttachment"), { parameters: [actionId, index] }, name),
  ),
  setRetention: op(chatsRoute("setRetention"), (channel: Id, accountId: Id, days: number) => ({
    parameters: account(channel, accountId),
    body: { days },
  })),
};
