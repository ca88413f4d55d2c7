import { TEAM_EXAMPLES } from "./teamExamples";
import { AGENT_EXAMPLES } from "./agentExamples";
import { TEAM_ADMIN_EXAMPLES } from "./teamAdminExamples";
import { TEAM_CALENDAR_EXAMPLES } from "./teamCalendarExamples";
import type { Message } from "../demoData";
import { CONNECT_EXAMPLES } from "./connectExamples";
import { PEOPLE_EXAMPLES } from "./peopleExamples";
import { MCP_EXAMPLES } from "./mcpExamples";
import { accountSettings, SETTINGS_EXAMPLES } from "./settingsExamples";
import { WHATSAPP_EXAMPLES } from "./whatsappExamples";

// One example reply per operation, as the stand-in serves it from the demo data. Keys
// ending in "?" may be absent; an empty object stands for any object; null for any value.
// The tests check every reply against these, so a field the server does not send cannot
// be read by a screen without a failing test first, and the server cannot grow a field
// nobody named.

export type Example = unknown;

export interface ExampleCall {
  method: "GET" | "POST" | "PUT" | "PATCH" | "DELETE";
  path: string;
  body?: unknown;
  status?: number;
  example: Example;
}

const message = {
  id: 1,
  session_id: "session-trip",
  role: "user",
  content: "text",
  created_at: "2026-01-01T00:00:00.000Z",
  author_agent_id: null,
  blocks: [{ id: "t0", type: "text", content: "", "tool_input?": null, "tool_result?": null, index: 0 }],
  metadata: {},
  "awaiting_reply?": true,
} satisfies Record<string, unknown> & Partial<Record<keyof Message, unknown>>;

const session = { id: "session-trip", title: "Lisbon trip", agent_id: "agent-ovra", memory_policy: "normal", created_at: "", last_active: "" };
const workSession = {
  ...session,
  kind: "work",
  agent_name: "Scout",
  metadata: { "delegated_by?": "", "report_back_to?": "", "report_back_title?": "", "reported_error?": "" },
};
const agent = { id: "agent-ovra", name: "Ovra", avatar: "O", description: "", purpose: "", is_default: true };
const approval = {
  id: "approval-fado",
  tool_name: "message_send",
  agent_id: "agent-ovra",
  description: "",
  details: {},
  mode: "async",
  status: "pending",
  created_at: "",
  session_id: "session-trip",
  "settled_by?": "",
  "settled_at?": "",
};
const process = { process_id: "process-dev", command: "npm run dev", kind: "serve", where: "computer", status: "running", started_at: "", exit_code: null, end_reason: null };
const pulse = { enabled: true, cadence_minutes: 60, probe: { type: "command", value: "", "extract?": "" }, post_on: "change", last_run: null };
const entry = { name: "README.md", path: "README.md", is_dir: false };

export const REPLY_EXAMPLES: Record<string, ExampleCall> = {
  getMe: { method: "GET", path: "/me", example: { id: "user-ana", display_name: "Ana Rivera", email: "ana@example.org", "role?": "" } },
  listAgents: { method: "GET", path: "/agents", example: [agent] },
  getAgent: { method: "GET", path: "/agents/agent-forge", example: agent },
  getUnifiedDmFeed: {
    method: "GET",
    path: "/agents/agent-ovra/feed?limit=5",
    example: { messages: [{ ...message, session_title: "Lisbon trip" }], has_more: true },
  },
  getUnifiedDmsAvailability: { method: "GET", path: "/unified-dms/availability", example: { enabled: true } },
  getDmChatViewAvailability: { method: "GET", path: "/dm-chat-view/availability", example: { enabled: true } },
  getAttachmentsAvailability: { method: "GET", path: "/attachments/availability", example: { enabled: true } },
  getTerminalAvailability: { method: "GET", path: "/terminal/availability", example: { enabled: true } },
  listSessions: { method: "GET", path: "/sessions", example: [session] },
  getSession: { method: "GET", path: "/sessions/session-build", example: session },
  createSession: { method: "POST", path: "/sessions", body: { agent_id: "agent-scout", memory_policy: "fresh" }, status: 201, example: session },
  updateSession: { method: "PATCH", path: "/sessions/session-trip", body: { title: "Porto instead" }, example: session },
  deleteSession: { method: "DELETE", path: "/sessions/session-log", status: 204, example: undefined },
  getMessages: { method: "GET", path: "/sessions/session-build/messages", example: { messages: [message], has_more: false } },
  sendMessage: { method: "POST", path: "/sessions/session-trip/messages", body: { content: "And the museums?" }, status: 201, example: message },
  deleteMessage: { method: "DELETE", path: "/sessions/session-trip/messages/121", status: 204, example: undefined },
  getPromptLogging: { method: "GET", path: "/sessions/session-trip/prompt-logging", example: { enabled: false, count: 0, message_ids: [0] } },
  setPromptLogging: { method: "PUT", path: "/sessions/session-build/prompt-logging", body: { enabled: true }, example: { enabled: true, count: 0, message_ids: [0] } },
  clearPrompts: { method: "DELETE", path: "/sessions/session-trip/prompts", example: { cleared: 0 } },
  reportIncident: { method: "POST", path: "/sessions/session-trip/incidents", body: { note: "Wrong day", expected: "The 12th" }, example: { path: "", prompt_snapshot: true } },
  correctRouting: { method: "POST", path: "/routing/decision-1/correct", body: { target: "session-trip" }, example: { ok: true } },
  stopThreadProcessing: { method: "POST", path: "/channels/channel-launch/threads/thread-plan/stop", body: { mode: "discard" }, example: { ok: true, mode: "" } },
  getWorkspaceFiles: { method: "GET", path: "/sessions/session-build/workspace", example: [entry] },
  getWorkspaceDir: { method: "GET", path: "/sessions/session-build/workspace/dir?path=src", example: [entry] },
  getFileContent: { method: "GET", path: "/sessions/session-build/workspace/content?path=README.md", example: { path: "README.md", content: "" } },
  getThreadContext: { method: "GET", path: "/sessions/session-build/context", example: { instructions: "", files: [""] } },
  setThreadContext: { method: "PUT", path: "/sessions/session-build/context", body: { instructions: "Be brief.", files: [] }, example: { instructions: "", files: [] } },
  getHeartbeat: { method: "GET", path: "/sessions/session-build/heartbeat", example: pulse },
  setHeartbeat: {
    method: "PUT",
    path: "/sessions/session-build/heartbeat",
    body: { enabled: false, cadence_minutes: 15, probe: { type: "http", value: "http://localhost/status" }, post_on: "always" },
    example: pulse,
  },
  listProcesses: { method: "GET", path: "/sessions/session-build/processes", example: [process] },
  "listProcesses (by agent)": { method: "GET", path: "/processes?agent_id=agent-forge", example: [process] },
  processOutput: { method: "GET", path: "/processes/process-dev/output?lines=200", example: { output: "" } },
  stopProcess: { method: "POST", path: "/processes/process-dev/stop", example: process },
  getApprovals: { method: "GET", path: "/approvals", example: [approval] },
  getApproval: { method: "GET", path: "/approvals/approval-fado", example: approval },
  settleApproval: { method: "POST", path: "/approvals/approval-fado/reject", example: { settled: "rejected" } },
  getInbox: {
    method: "GET",
    path: "/inbox",
    example: [
      {
        "action_id?": "",
        "tool_name?": "",
        "description?": "",
        "details?": {},
        "mode?": "",
        "session_id?": "",
        "title?": "",
        "agent_id?": "",
        "snippet?": "",
        "snippet_source?": null,
        "unread_count?": 1,
        "first_unread_message_id?": null,
        "notice_id?": "",
        "notice_key?": "",
        "notice_kind?": "",
        "thread_title?": "",
        "urgent?": false,
        "invitation_id?": "",
        "team_id?": "",
        "team_name?": "",
        "inviter_name?": "",
        "expires_at?": "",
        last_active: "",
      },
    ],
  },
  getThreadNotified: { method: "GET", path: "/channels/channel-launch/threads/thread-plan/notified", example: { notified: null, members: [""] } },
  setThreadNotified: {
    method: "POST",
    path: "/channels/channel-launch/threads/thread-plan/notified",
    body: { op: "set", agent_ids: ["agent-scout"] },
    example: { notified: [""], members: [""] },
  },
  listChannels: { method: "GET", path: "/channels", example: [{ id: "channel-launch", name: "launch", description: "" }] },
  listThreads: { method: "GET", path: "/channels/channel-launch/threads", example: [{ id: "thread-plan", title: "Launch plan" }] },
  markThreadRead: { method: "POST", path: "/threads/session-trip/read", status: 204, example: undefined },
  listWorkSessions: { method: "GET", path: "/work-sessions", example: [workSession] },
  "getSession (work)": { method: "GET", path: "/sessions/work-survey", example: workSession },
  steerWorkSession: { method: "POST", path: "/work-sessions/work-survey/steer", body: { text: "Add the hall by the river." }, example: { ok: true } },
  stopWorkSession: { method: "POST", path: "/work-sessions/work-survey/stop", example: { ok: true } },
  getAgentDmsAvailability: { method: "GET", path: "/agent-dms/availability", example: { enabled: true } },
  getAgentDms: { method: "GET", path: "/agent-dms", example: [{ id: "session-agents", title: "", agent_a: "agent-ovra", agent_b: "agent-scout", last_active: "" }] },
  getThreadMessages: { method: "GET", path: "/channels/channel-launch/threads/thread-plan/messages?limit=5", example: { messages: [message], has_more: false } },
  postThreadMessage: {
    method: "POST",
    path: "/channels/channel-launch/threads/thread-plan/messages",
    body: { content: "Shall we fix the date?" },
    status: 201,
    example: message,
  },
  queueThreadMessage: {
    method: "POST",
    path: "/channels/channel-launch/threads/thread-plan/queue",
    body: { text: "And the invitations?", when: "on_complete", queued_id: "queued-1" },
    example: { fired_now: true },
  },
  cancelThreadQueue: { method: "DELETE", path: "/channels/channel-launch/threads/thread-plan/queue/queued-1", status: 204, example: undefined },
  getSessionBlock: { method: "GET", path: "/sessions/session-build/blocks/tool0", example: message.blocks[0] },
  getSettings: { method: "GET", path: "/settings", example: accountSettings },
  updateSettings: { method: "PATCH", path: "/settings", body: { language: "es", voice_speed: "0.6" }, example: accountSettings },
  ...SETTINGS_EXAMPLES,
  ...WHATSAPP_EXAMPLES,
  ...PEOPLE_EXAMPLES,
  ...MCP_EXAMPLES,
  ...CONNECT_EXAMPLES,
  dismissNotice: { method: "POST", path: "/inbox/notices/notice-backup/dismiss", example: { dismissed: true } },
  joinInvitation: { method: "POST", path: "/inbox/invitations/invite-north/join", example: { team_id: "team-north", team_name: "North Studio" } },
  declineInvitation: { method: "POST", path: "/inbox/invitations/invite-north/decline", example: { declined: true } },
  createThread: { method: "POST", path: "/channels/channel-launch/threads", body: { title: "Press kit" }, status: 201, example: { id: "thread-new-1", title: "Press kit" } },
  getTTSConfig: { method: "GET", path: "/tts/config", example: { tts_enabled: true } },
  deleteFile: { method: "DELETE", path: "/sessions/session-build/workspace?path=src", example: { deleted: "" } },
  createDirectory: { method: "POST", path: "/sessions/session-build/workspace/dir", body: { path: "docs" }, status: 201, example: { path: "" } },
  getChannelDir: { method: "GET", path: "/channels/channel-launch/files/dir", example: [entry] },
  getChannelFileContent: { method: "GET", path: "/channels/channel-launch/files/content?path=brief.md", example: { path: "", content: "" } },
  deleteChannelFile: { method: "DELETE", path: "/channels/channel-launch/files?path=brief.md", example: { deleted: "" } },
  createChannelDirectory: { method: "POST", path: "/channels/channel-launch/files/dir", body: { path: "notes" }, status: 201, example: { path: "" } },
  getAgentHomeDir: { method: "GET", path: "/home/files/dir", example: [entry] },
  getAgentHomeFileContent: { method: "GET", path: "/home/files/content?path=preferences.md", example: { path: "", content: "" } },
  getTranscribeConfig: { method: "GET", path: "/transcribe/config", example: { stt_enabled: true } },
  ...TEAM_EXAMPLES,
  ...AGENT_EXAMPLES,
  ...TEAM_ADMIN_EXAMPLES,
  ...TEAM_CALENDAR_EXAMPLES,
};

/** The reply of the multipart uploads to a channel's folder and an agent's home (checked by their own tests). */
export const FOLDER_UPLOAD_EXAMPLE: Example = { uploaded: [{ name: "", path: "", "extracted_pages?": 1 }] };

/**
 * The ways a reply departs from its example: a missing key, a key the example does not
 * name, or a value of another kind. Empty when the reply has the example's shape.
 */
export function shapeProblems(actual: unknown, example: Example, at = "reply"): string[] {
  if (example === null) return [];
  if (Array.isArray(example)) {
    if (!Array.isArray(actual)) return [`${at} is not a list`];
    return actual.flatMap((item, index) => shapeProblems(item, example[0], `${at}[${index}]`));
  }
  if (typeof example === "object" && example !== undefined) {
    if (typeof actual !== "object" || actual === null || Array.isArray(actual)) return [`${at} is not an object`];
    const keys = Object.keys(example);
    if (keys.length === 0) return [];
    const problems: string[] = [];
    const allowed = new Map(keys.map((key) => [key.replace(/\?$/, ""), key]));
    for (const key of Object.keys(actual)) {
      if (!allowed.has(key)) problems.push(`${at}.${key} is not a named field`);
    }
    for (const [name, key] of allowed) {
      const value = (actual as Record<string, unknown>)[name];
      if (value === undefined) {
        if (!key.endsWith("?")) problems.push(`${at}.${name} is missing`);
        continue;
      }
      problems.push(...shapeProblems(value, (example as Record<string, unknown>)[key], `${at}.${name}`));
    }
    return problems;
  }
  if (actual === null) return [];
  return typeof actual === typeof example ? [] : [`${at} is ${typeof actual}, not ${typeof example}`];
}
