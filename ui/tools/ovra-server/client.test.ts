// @vitest-environment node
import { describe, expect, test } from "vitest";
import { apiClient } from "../../client/api/apiClient";
import { ApiError } from "../../client/api/errors";
import { useStandInServer } from "./testing/standInServer";

const stand = useStandInServer({ clientTransport: true });

// The client's own operations, built from the shared route table, against the server: each
// argument must land where the server reads it.
describe("the REST client against the stand-in", () => {
  const calls: [string, () => Promise<unknown>, (reply: any) => unknown, unknown][] = [
    ["getMe", () => apiClient.getMe(), (me) => me.id, "user-ana"],
    ["getMessages pages back", () => apiClient.getMessages("session-log", { limit: 10, before: 50 }), (page) => [page.messages.length, page.messages.at(-1).id, page.has_more], [10, 49, true]],
    ["getUnifiedDmFeed", () => apiClient.getUnifiedDmFeed("agent-ovra", { limit: 2 }), (feed) => feed.messages.map((m: any) => m.session_title), ["Lisbon trip", "Lisbon trip"]],
    ["getWorkspaceDir", () => apiClient.getWorkspaceDir("session-build", "src"), (entries) => entries.map((e: any) => e.name), ["loader.ts", "main.ts"]],
    ["getFileContent", () => apiClient.getFileContent("session-build", "README.md"), (file) => file.content.startsWith("# Demo project"), true],
    ["listProcesses by conversation", () => apiClient.listProcesses({ sessionId: "session-build" }), (list) => list.length, 2],
    ["listProcesses by agent", () => apiClient.listProcesses({ agentId: "agent-scout" }), (list) => list.length, 0],
    ["processOutput", () => apiClient.processOutput("process-dev", 2), (reply) => reply.output.split("\n").length, 2],
    ["setThreadNotified", () => apiClient.setThreadNotified("channel-launch", "thread-plan", ["agent-ovra"], "set"), (reply) => reply.notified, ["agent-ovra"]],
    ["getApproval", () => apiClient.getApproval("approval-fado"), (approval) => approval.status, "pending"],
    ["settleApproval", () => apiClient.settleApproval("approval-fado", "approve"), (reply) => reply.settled, "approved"],
    ["getTTSConfig", () => apiClient.getTTSConfig(), (reply) => reply.tts_enabled, true],
  ];
  test.each(calls)("%s", async (_name, run, read, expected) => {
    expect(read(await run())).toEqual(expected);
  });

  test("a refusal reaches the client as an ApiError with its status and detail", async () => {
    await stand.server.controls.reply({ operation: "settleApproval", status: 409, body: { detail: "Already settled elsewhere" }, times: 1 });
    const failure = await apiClient.settleApproval("approval-fado", "approve").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect([(failure as ApiError).status, (failure as ApiError).message]).toEqual([409, "Already settled elsewhere"]);
  });
});
