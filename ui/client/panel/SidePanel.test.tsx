import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { expect, test } from "vitest";
import type { ApiClient } from "../api/apiClient";
import { SidePanel } from "./SidePanel";

const NOTES = [
  "# Plan",
  "",
  '<img src="x" onerror="window.__pwned = true">',
  "",
  "[open me](javascript:window.__pwned=true) and [docs](https://example.org/docs)",
].join("\n");

function fakeApi(): ApiClient {
  return {
    getWorkspaceDir: async () => [{ name: "notes.md", path: "notes.md", is_dir: false }],
    getFileContent: async () => ({ path: "notes.md", content: NOTES }),
    listProcesses: async () => [],
  } as unknown as ApiClient;
}

test("a workspace's Markdown file shows under the feed's rules: raw HTML as text, only web links followed", async () => {
  const { container } = render(
    <SidePanel api={fakeApi()} target={{ kind: "dm", sessionId: "s1", agentId: "a1" }} width={340} onWidth={() => undefined} onClose={() => undefined} />,
  );
  fireEvent.click(await screen.findByText("notes.md"));
  await waitFor(() => expect(container.querySelector(".file-viewer__markdown h1")?.textContent).toBe("Plan"));
  const viewer = container.querySelector(".file-viewer__markdown")!;
  expect(viewer.querySelector("img")).toBeNull();
  expect(viewer.textContent).toContain('<img src="x"');
  const links = [...viewer.querySelectorAll("a")].map((link) => link.getAttribute("href"));
  expect(links).toEqual(["https://example.org/docs"]);
});
