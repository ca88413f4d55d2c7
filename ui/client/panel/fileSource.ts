// Where a Files or Home tab reads and writes: the session's workspace, the channel's
// folder or the agent's home. One object per tab, so the tree and its actions never
// mix up which store they act on.
import type { ApiClient } from "../api/apiClient";
import { isPlainObject } from "../kit/isPlainObject";
import { agentIdOf, type PanelTarget } from "./panelTabs";

export interface DirectoryEntry {
  name: string;
  path: string;
  is_dir: boolean;
}

export interface FileSource {
  list(path: string): Promise<DirectoryEntry[]>;
  read(path: string): Promise<string>;
  download(path: string): Promise<void>;
  upload(files: readonly File[]): Promise<unknown>;
  /** Only workspaces and channel folders can lose files or gain folders from the panel. */
  remove: ((path: string) => Promise<unknown>) | null;
  makeDirectory: ((path: string) => Promise<unknown>) | null;
}

const entriesFrom = (reply: unknown): DirectoryEntry[] =>
  Array.isArray(reply)
    ? reply.filter((entry): entry is DirectoryEntry => isPlainObject(entry) && typeof entry.name === "string" && typeof entry.path === "string")
    : [];

function contentOf(reply: unknown): string {
  if (!isPlainObject(reply) || typeof reply.content !== "string") throw new Error("no content");
  return reply.content;
}

export function fileSource(api: ApiClient, target: PanelTarget, home: boolean): FileSource | null {
  const agentId = agentIdOf(target);
  if (home) {
    if (!agentId) return null;
    return {
      list: async (path) => entriesFrom(await api.getAgentHomeDir(agentId, path)),
      read: async (path) => contentOf(await api.getAgentHomeFileContent(agentId, path)),
      download: (path) => api.downloadAgentHomeFile(agentId, path),
      upload: (files) => api.uploadAgentHomeFiles(agentId, files),
      remove: null,
      makeDirectory: null,
    };
  }
  if (target.kind === "dm") {
    const session = target.sessionId;
    return {
      list: async (path) => entriesFrom(await api.getWorkspaceDir(session, path)),
      read: async (path) => contentOf(await api.getFileContent(session, path)),
      download: (path) => api.downloadFile(session, path),
      upload: (files) => api.uploadFiles(session, files),
      remove: (path) => api.deleteFile(session, path),
      makeDirectory: (path) => api.createDirectory(session, path),
    };
  }
  if (target.kind === "channel") {
    const channel = target.channelId;
    return {
      list: async (path) => entriesFrom(await api.getChannelDir(channel, path)),
      read: async (path) => contentOf(await api.getChannelFileContent(channel, path)),
      download: (path) => api.downloadChannelFile(channel, path),
      upload: (files) => api.uploadChannelFiles(channel, files),
      remove: (path) => api.deleteChannelFile(channel, path),
      makeDirectory: (path) => api.createChannelDirectory(channel, path),
    };
  }
  return null;
}
