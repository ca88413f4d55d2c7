import { downloadCall, named, op, uploadCall, type Id } from "../operation";

/**
 * The user's home files and an agent's. A file's path travels in the query;
 * an agent's home is the same route with that agent named in "X-Ovra-Agent".
 */
const inHome = (path?: string) => ({ query: { path } });
const inAgentHome = (agent: Id, path?: string) => ({ agent, query: { path } });

export const homeOperations = {
  getHomeFiles: op("getHomeFiles", (path?: string) => inHome(path)),
  getHomeFileContent: op("getHomeFileContent", (path: string) => inHome(path)),
  downloadHomeFile: named("downloadHomeFile", async (path: string) => downloadCall("downloadHomeFile", inHome(path), path)),
  writeHomeFile: op("writeHomeFile", (path: string, content: string) => ({ ...inHome(path), body: { content } })),
  deleteHomeFile: op("deleteHomeFile", (path: string) => inHome(path)),
  createHomeDirectory: op("createHomeDirectory", (path: string) => ({ body: { path } })),
  uploadHomeFiles: named("uploadHomeFiles", async <T = unknown>(files: readonly Blob[], path?: string) =>
    uploadCall<T>("uploadHomeFiles", inHome(path), files),
  ),
  getAgentHomeFiles: op("getAgentHomeFiles", (agent: Id) => ({ agent })),
  getAgentHomeDir: op("getAgentHomeDir", (agent: Id, path: string = "") => inAgentHome(agent, path)),
  getAgentHomeFileContent: op("getAgentHomeFileContent", (agent: Id, path: string) => inAgentHome(agent, path)),
  downloadAgentHomeFile: named("downloadAgentHomeFile", async (agent: Id, path: string) =>
    downloadCall("downloadAgentHomeFile", inAgentHome(agent, path), path),
  ),
  uploadAgentHomeFiles: named("uploadAgentHomeFiles", async <T = unknown>(agent: Id, files: readonly Blob[], path?: string) =>
    uploadCall<T>("uploadAgentHomeFiles", inAgentHome(agent, path), files),
  ),
};
