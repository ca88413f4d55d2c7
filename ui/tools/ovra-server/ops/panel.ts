// What the side panel asks of the server beyond what rest.ts serves: deleting files and
// making folders in a workspace, a channel's folder, and an agent's home with uploads.
// Channel folders and homes share the store's file map under keys of their own
// ("channel:<id>", "home:<agent>"), so a reset brings back their demo files too.
import { fileDownload, HttpFailure, isPlainObject, multipartParts, ok } from "../http";
import type { Call, Handler } from "../rest";

type Files = Record<string, string>;

/** Files every fresh store starts with in the places the demo data does not name. */
const DEMO_FILES: Record<string, Files> = {
  "channel:channel-launch": {
    "brief.md": "# Spring launch\n\nShip the beta to the waiting list on 1 April.\n",
    "assets/press-kit.txt": "Logos and screenshots live here.\n",
  },
  "home:agent-forge": { "notes/plan.md": "# Plan\n\n- Keep the build green.\n" },
  "home:agent-ovra": { "preferences.md": "Ana likes short answers.\n" },
};

// A folder made empty is kept as a key ending in "/", which lists as a folder and holds nothing.
const FOLDER_MARK = "/";

function cleanPath(text: string | null | undefined, required: boolean): string {
  const path = (text ?? "").trim().replace(/^\/+|\/+$/g, "");
  if (path.split("/").some((segment) => segment === ".." || segment === ".")) throw new HttpFailure(400, "A path may not leave its folder");
  if (required && path === "") throw new HttpFailure(422, "path is required");
  return path;
}

function filesAt(call: Call, key: string): Files {
  const files = call.store.data.files;
  files[key] ??= { ...(DEMO_FILES[key] ?? {}) };
  return files[key]!;
}

function channelKey(call: Call): string {
  const id = call.params.channel!;
  if (!call.store.data.channels.some((channel) => channel.id === id)) throw new HttpFailure(404, "No such channel");
  return `channel:${id}`;
}

/** The home of the agent the request acts for, else of the default agent. */
function homeKey(call: Call): string {
  const named = call.headers["x-ovra-agent"];
  const id = typeof named === "string" && named !== "" ? named : call.store.data.agents.find((agent) => agent.is_default)!.id;
  return `home:${call.store.agent(id).id}`;
}

function workspaceKey(call: Call): string {
  return call.store.session(call.params.session!).id;
}

/** One folder's entries, folders first, each by name; an unknown folder is a 404. */
function listFolder(files: Files, directory: string) {
  const prefix = directory === "" ? "" : `${directory}/`;
  const seen = new Map<string, { name: string; path: string; is_dir: boolean }>();
  let exists = directory === "";
  for (const file of Object.keys(files)) {
    if (!file.startsWith(prefix)) continue;
    exists = true;
    const [name, ...rest] = file.slice(prefix.length).split("/");
    if (!name || seen.has(name)) continue;
    seen.set(name, { name, path: prefix + name, is_dir: rest.length > 0 });
  }
  if (!exists) throw new HttpFailure(404, "No such directory");
  return [...seen.values()].sort((a, b) => Number(b.is_dir) - Number(a.is_dir) || a.name.localeCompare(b.name));
}

function readFile(files: Files, path: string) {
  const content = files[path];
  if (content === undefined) throw new HttpFailure(404, "No such file");
  return ok({ path, content: Buffer.from(content, "latin1").toString("utf8") });
}

function downloadOf(files: Files, path: string) {
  const content = files[path];
  if (content === undefined) throw new HttpFailure(404, "No such file");
  return fileDownload(path, Buffer.from(content, "latin1"));
}

/** Removes a file, or a folder with everything in it. */
function removePath(files: Files, path: string) {
  const inside = Object.keys(files).filter((file) => file === path || file.startsWith(`${path}/`));
  if (inside.length === 0) throw new HttpFailure(404, "No such file");
  for (const file of inside) delete files[file];
  return ok({ deleted: path });
}

function makeFolder(call: Call, files: Files) {
  if (!isPlainObject(call.body) || typeof call.body.path !== "string") throw new HttpFailure(422, '"path" must be text');
  const path = cleanPath(call.body.path, true);
  if (files[path] !== undefined) throw new HttpFailure(409, "A file of that name exists");
  if (!Object.keys(files).some((file) => file.startsWith(`${path}/`))) files[path + FOLDER_MARK] = "";
  return { status: 201, body: { path } };
}

/**
 * Stores the uploaded files in the folder given by `path` (or the top). A PDF reports its
 * text as extracted, one page per "/Type /Page" it holds (at least one), as the real
 * server's text extraction does.
 */
function upload(call: Call, files: Files) {
  const parts = multipartParts(call.headers["content-type"], call.raw, "files");
  if (parts.length === 0) throw new HttpFailure(422, "No files in the form");
  const folder = cleanPath(call.query.get("path"), false);
  const uploaded = parts.map(({ filename, data }) => {
    const name = filename.split("/").pop() || "upload";
    const path = folder === "" ? name : `${folder}/${name}`;
    files[path] = data.toString("latin1");
    delete files[folder + FOLDER_MARK];
    if (!/\.pdf$/i.test(name)) return { name, path };
    const pages = data.toString("latin1").match(/\/Type\s*\/Page(?!s)/g)?.length ?? 0;
    return { name, path, extracted_pages: Math.max(1, pages) };
  });
  return ok({ uploaded });
}

export const panelHandlers: Record<string, Handler> = {
  deleteFile: (call) => removePath(filesAt(call, workspaceKey(call)), cleanPath(call.query.get("path"), true)),
  createDirectory: (call) => makeFolder(call, filesAt(call, workspaceKey(call))),

  getChannelDir: (call) => {
    const files = filesAt(call, channelKey(call));
    return ok(listFolder(files, cleanPath(call.query.get("path"), false)));
  },
  getChannelFileContent: (call) => readFile(filesAt(call, channelKey(call)), cleanPath(call.query.get("path"), true)),
  downloadChannelFile: (call) => downloadOf(filesAt(call, channelKey(call)), cleanPath(call.query.get("path"), true)),
  deleteChannelFile: (call) => removePath(filesAt(call, channelKey(call)), cleanPath(call.query.get("path"), true)),
  createChannelDirectory: (call) => makeFolder(call, filesAt(call, channelKey(call))),
  uploadChannelFiles: (call) => upload(call, filesAt(call, channelKey(call))),

  getAgentHomeDir: (call) => ok(listFolder(filesAt(call, homeKey(call)), cleanPath(call.query.get("path"), false))),
  getAgentHomeFileContent: (call) => readFile(filesAt(call, homeKey(call)), cleanPath(call.query.get("path"), true)),
  downloadAgentHomeFile: (call) => downloadOf(filesAt(call, homeKey(call)), cleanPath(call.query.get("path"), true)),
  uploadAgentHomeFiles: (call) => upload(call, filesAt(call, homeKey(call))),
  // The person's own home upload shares the route; the agent header is what tells them apart.
  uploadHomeFiles: (call) => upload(call, filesAt(call, homeKey(call))),
};
