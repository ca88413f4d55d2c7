import { downloadCall, mediaCall, named, op, operation, uploadCall, type Body, type Id } from "../operation";
import type { Channel, ChannelMembers, QueuedReply, Thread, ThreadPost } from "../types";
import { readMessagesReply } from "../replyShapes";

/** A file inside a channel's folder travels in the query, since it holds "/". */
const inChannel = (channel: Id, path?: string) => ({ parameters: [channel], query: { path } });
const inThread = (channel: Id, thread: Id) => [channel, thread];

/** Channels, members, threads and their messages and queue, notified agents, channel files and media. */
export const channelOperations = {
  listChannels: operation<Channel[]>()("listChannels", () => ({})),
  getChannel: operation<Channel>()("getChannel", (id: Id) => ({ parameters: [id] })),
  createChannel: operation<Channel>()("createChannel", (body: Body) => ({ body })),
  updateChannel: operation<Channel>()("updateChannel", (id: Id, body: Body) => ({ parameters: [id], body })),
  archiveChannel: op("archiveChannel", (id: Id) => ({ parameters: [id] })),
  addChannelMember: operation<ChannelMembers>()("addChannelMember", (id: Id, agentId: Id) => ({
    parameters: [id],
    body: { agent_id: agentId },
  })),
  removeChannelMember: operation<ChannelMembers>()("removeChannelMember", (id: Id, agentId: Id) => ({
    parameters: [id, agentId],
  })),
  listThreads: operation<Thread[]>()("listThreads", (channel: Id) => ({ parameters: [channel] })),
  createThread: operation<Thread>()("createThread", (channel: Id, title: string) => ({
    parameters: [channel],
    body: { title },
  })),
  getThreadMessages: operation(readMessagesReply)("getThreadMessages", (channel: Id, thread: Id, page: { limit?: number; before?: Id } = {}) => ({
    parameters: inThread(channel, thread),
    query: { limit: page.limit, before: page.before },
  })),
  postThreadMessage: operation<ThreadPost>()("postThreadMessage", (channel: Id, thread: Id, content: string) => ({
    parameters: inThread(channel, thread),
    body: { content },
  })),
  postThreadMessageWithAttachments: named(
    "postThreadMessageWithAttachments",
    async <T = ThreadPost>(channel: Id, thread: Id, content: string, files: readonly Blob[]) =>
      uploadCall<T>("postThreadMessageWithAttachments", { parameters: inThread(channel, thread) }, files, { content }),
  ),
  queueThreadMessage: operation<QueuedReply>()(
    "queueThreadMessage",
    (channel: Id, thread: Id, queued: { text: string; when: string; queued_id?: string }) => ({
      parameters: inThread(channel, thread),
      body: queued,
    }),
  ),
  cancelThreadQueue: op("cancelThreadQueue", (channel: Id, thread: Id, queuedId: Id) => ({
    parameters: [channel, thread, queuedId],
  })),
  stopThreadProcessing: op("stopThreadProcessing", (channel: Id, thread: Id, mode: string) => ({
    parameters: inThread(channel, thread),
    body: { mode },
  })),
  runThreadTurn: op("runThreadTurn", (channel: Id, thread: Id) => ({ parameters: inThread(channel, thread) })),
  getThreadNotified: op("getThreadNotified", (channel: Id, thread: Id) => ({ parameters: inThread(channel, thread) })),
  setThreadNotified: op("setThreadNotified", (channel: Id, thread: Id, agentIds: readonly Id[], change: "set" | "clear") => ({
    parameters: inThread(channel, thread),
    body: { agent_ids: agentIds, op: change },
  })),
  getChannelFiles: op("getChannelFiles", (channel: Id) => ({ parameters: [channel] })),
  getChannelDir: op("getChannelDir", (channel: Id, path: string = "") => inChannel(channel, path)),
  getChannelFileContent: op("getChannelFileContent", (channel: Id, path: string) => inChannel(channel, path)),
  deleteChannelFile: op("deleteChannelFile", (channel: Id, path: string) => inChannel(channel, path)),
  createChannelDirectory: op("createChannelDirectory", (channel: Id, path: string) => ({
    parameters: [channel],
    body: { path },
  })),
  downloadChannelFile: named("downloadChannelFile", async (channel: Id, path: string) =>
    downloadCall("downloadChannelFile", inChannel(channel, path), path),
  ),
  fetchChannelMedia: named("fetchChannelMedia", async (channel: Id, path: string) =>
    mediaCall("fetchChannelMedia", inChannel(channel, path)),
  ),
  uploadChannelFiles: named("uploadChannelFiles", async <T = unknown>(channel: Id, files: readonly Blob[], path?: string) =>
    uploadCall<T>("uploadChannelFiles", inChannel(channel, path), files),
  ),
};
