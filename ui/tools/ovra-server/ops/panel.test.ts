// @vitest-environment node
import { describe, expect, test } from "vitest";
import { FOLDER_UPLOAD_EXAMPLE, shapeProblems } from "../testing/replyExamples";
import { useStandInServer } from "../testing/standInServer";

const stand = useStandInServer();

async function call(method: string, path: string, body?: unknown, headers: Record<string, string> = {}) {
  const init: RequestInit = { method, headers: { "Content-Type": "application/json", ...headers } };
  if (body !== undefined) init.body = JSON.stringify(body);
  const response = await fetch(`${stand.server.origin}/api${path}`, init);
  const text = await response.text();
  return { status: response.status, body: text === "" ? undefined : JSON.parse(text) };
}

async function upload(path: string, files: [string, string][], headers: Record<string, string> = {}) {
  const form = new FormData();
  for (const [name, content] of files) form.append("files", new Blob([content]), name);
  const response = await fetch(`${stand.server.origin}/api${path}`, { method: "POST", body: form, headers });
  return { status: response.status, body: await response.json() };
}

const names = (entries: { name: string; is_dir: boolean }[]) => entries.map((entry) => `${entry.name}${entry.is_dir ? "/" : ""}`);

describe("folders the panel changes", () => {
  test.each([
    ["a workspace", "/sessions/session-build/workspace/dir", "/sessions/session-build/workspace", "/sessions/session-build/workspace/dir"],
    ["a channel", "/channels/channel-launch/files/dir", "/channels/channel-launch/files", "/channels/channel-launch/files/dir"],
  ])("in %s a new folder lists, and deleting it takes it away", async (_name, make, remove, list) => {
    expect((await call("POST", make, { path: "drafts" })).status).toBe(201);
    expect(names((await call("GET", list)).body)).toContain("drafts/");
    expect((await call("DELETE", `${remove}?path=drafts`)).body).toEqual({ deleted: "drafts" });
    expect((await call("DELETE", `${remove}?path=drafts`)).status).toBe(404);
  });

  test.each([
    ["a path that leaves the folder", "POST", "/channels/channel-launch/files/dir", { path: "../up" }, 400],
    ["a folder without a name", "POST", "/sessions/session-build/workspace/dir", { path: " " }, 422],
    ["a folder over a file", "POST", "/sessions/session-build/workspace/dir", { path: "README.md" }, 409],
    ["a channel that does not exist", "GET", "/channels/channel-gone/files/dir", undefined, 404],
    ["deleting without a path", "DELETE", "/channels/channel-launch/files", undefined, 422],
  ])("%s is refused", async (_name, method, path, body, status) => {
    expect((await call(method, path, body)).status).toBe(status);
  });
});

test("a new channel folder lists empty inside", async () => {
  await call("POST", "/channels/channel-launch/files/dir", { path: "drafts" });
  expect((await call("GET", "/channels/channel-launch/files/dir?path=drafts")).body).toEqual([]);
});

describe("uploads to a channel's folder and an agent's home", () => {
  test("several files land in the channel's folder; a PDF reports its pages", async () => {
    const reply = await upload("/channels/channel-launch/files/upload", [
      ["notes.txt", "hello"],
      ["deck.pdf", "%PDF /Type /Pages /Type /Page x /Type /Page"],
    ]);
    expect(reply.status).toBe(200);
    expect(shapeProblems(reply.body, FOLDER_UPLOAD_EXAMPLE)).toEqual([]);
    expect(reply.body.uploaded).toEqual([
      { name: "notes.txt", path: "notes.txt" },
      { name: "deck.pdf", path: "deck.pdf", extracted_pages: 2 },
    ]);
    expect((await call("GET", "/channels/channel-launch/files/content?path=notes.txt")).body.content).toBe("hello");
  });

  test("a home upload goes to the agent the request acts for", async () => {
    const reply = await upload("/home/files/upload?path=notes", [["todo.md", "- tests"]], { "X-Ovra-Agent": "agent-forge" });
    expect(shapeProblems(reply.body, FOLDER_UPLOAD_EXAMPLE)).toEqual([]);
    const forge = await call("GET", "/home/files/dir?path=notes", undefined, { "X-Ovra-Agent": "agent-forge" });
    expect(names(forge.body)).toEqual(["plan.md", "todo.md"]);
    expect((await call("GET", "/home/files/dir?path=notes")).status).toBe(404);
  });
});

describe("downloads", () => {
  test.each([
    ["a workspace file", "/sessions/session-build/upload", "/sessions/session-build/workspace", {}],
    ["a channel file", "/channels/channel-launch/files/upload", "/channels/channel-launch/files", {}],
    ["an agent's home file", "/home/files/upload", "/home/files", { "X-Ovra-Agent": "agent-forge" }],
  ])("%s comes back byte for byte, named for saving", async (_name, uploadPath, folder, headers) => {
    const content = "naïve ✓ bytes\n";
    const uploaded = await upload(uploadPath, [["näme.txt", content]], headers);
    expect(uploaded.status).toBe(200);
    const path: string = uploaded.body.uploaded[0].path;
    const response = await fetch(`${stand.server.origin}/api${folder}/download?path=${encodeURIComponent(path)}`, { headers });
    expect(response.status).toBe(200);
    expect(Buffer.from(await response.arrayBuffer()).toString("utf8")).toBe(content);
    expect(response.headers.get("content-disposition")).toBe("attachment; filename*=UTF-8''n%C3%A4me.txt");
    const missing = await fetch(`${stand.server.origin}/api${folder}/download?path=gone.txt`, { headers });
    expect(missing.status).toBe(404);
  });
});
