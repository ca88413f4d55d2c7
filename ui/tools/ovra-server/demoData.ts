// What a signed-in person's account looks like on first start: three agents, a few
// conversations that exercise every kind of row the web client draws, a waiting approval,
// workspace files and a running process. Times are relative to the start, so the relative
// times on screen stay believable whenever the demo runs.

export interface User {
  id: string;
  display_name: string;
  email: string;
  /** "admin" for an administrator; the control surface's role switch makes the demo person a member. */
  role?: string;
}

export interface Agent {
  id: string;
  name: string;
  avatar: string;
  description: string;
  purpose: string;
  is_default: boolean;
}

export interface Session {
  id: string;
  title: string;
  agent_id: string;
  memory_policy: "normal" | "off_record" | "fresh";
  created_at: string;
  last_active: string;
  /** Set for conversations that are no direct session: a channel thread, two agents, a work session. */
  kind?: "thread" | "agent_dm" | "work";
  /** The thread's channel, the second agent between agents, and a work session's record. */
  channel_id?: string;
  agent_b?: string;
  agent_name?: string;
  metadata?: Record<string, unknown>;
}

export interface StoredBlock {
  id: string;
  type: "text" | "tool_call" | "tool_result";
  content: string;
  tool_input?: unknown;
  tool_result?: unknown;
  index: number;
}

export interface Message {
  id: number;
  session_id: string;
  role: "user" | "assistant";
  content: string;
  created_at: string;
  author_agent_id: string | null;
  blocks: StoredBlock[];
  metadata: Record<string, unknown>;
  awaiting_reply?: boolean;
}

export interface Approval {
  id: string;
  tool_name: string;
  agent_id: string;
  description: string;
  details: Record<string, unknown>;
  mode: "sync" | "async";
  status: string;
  created_at: string;
  session_id: string;
  settled_by?: string;
  settled_at?: string;
}

export interface DirectoryEntry {
  name: string;
  path: string;
  is_dir: boolean;
}

export interface Process {
  process_id: string;
  session_id: string;
  agent_id: string;
  command: string;
  kind: string;
  where: string;
  status: string;
  started_at: string;
  exit_code: number | null;
  end_reason: string | null;
  output: string[];
}

export interface Pulse {
  enabled: boolean;
  cadence_minutes: number;
  probe: { type: "command" | "http" | "file"; value: string; extract?: string };
  post_on: "change" | "always";
  last_run: string | null;
}

export interface ThreadContext {
  instructions: string;
  files: string[];
}

export interface DemoData {
  user: User;
  agents: Agent[];
  sessions: Session[];
  messages: Message[];
  approvals: Approval[];
  files: Record<string, Record<string, string>>;
  contexts: Record<string, ThreadContext>;
  pulses: Record<string, Pulse>;
  processes: Process[];
  /** Who takes turns in each channel thread, keyed "channel/thread". */
  notified: Record<string, ThreadNotified>;
  channels: Channel[];
  /** The threads of each channel, by channel id. */
  threads: Record<string, Thread[]>;
  settings: { language: string; instance_language: string };
}

export interface Channel {
  id: string;
  name: string;
  description: string;
}

export interface Thread {
  id: string;
  title: string;
}

export interface ThreadNotified {
  notified: string[] | null;
  members: string[];
}

/** The person the demo is signed in as, and the API key and cookie that name them. */
export const DEMO_USER: User = { id: "user-ana", display_name: "Ana Rivera", email: "ana@example.org", role: "admin" };
export const DEMO_API_KEY = "ovra-demo-key";
export const DEMO_SESSION_COOKIE = "ovra_session";

const MINUTE = 60_000;

export function demoData(now = Date.now()): DemoData {
  const at = (minutesAgo: number) => new Date(now - minutesAgo * MINUTE).toISOString();
  const agents: Agent[] = [
    {
      id: "agent-ovra",
      name: "Ovra",
      avatar: "O",
      description: "Your everyday assistant: plans, notes and errands.",
      purpose: "Keeps Ana's week in order. Drafts messages and tracks what is waiting.",
      is_default: true,
    },
    {
      id: "agent-forge",
      name: "Forge",
      avatar: "F",
      description: "Writes and fixes code in the project workspace.",
      purpose: "Builds and repairs software. Runs commands in its workspace.",
      is_default: false,
    },
    {
      id: "agent-scout",
      name: "Scout",
      avatar: "S",
      description: "Researches, compares and reports back.",
      purpose: "Finds sources on the web and summarises them.",
      is_default: false,
    },
  ];
  const sessions: Session[] = [
    { id: "session-trip", title: "Lisbon trip", agent_id: "agent-ovra", memory_policy: "normal", created_at: at(3000), last_active: at(12) },
    { id: "session-build", title: "Fix the failing build", agent_id: "agent-forge", memory_policy: "normal", created_at: at(900), last_active: at(40) },
    { id: "session-release", title: "Release checklist", agent_id: "agent-scout", memory_policy: "normal", created_at: at(400), last_active: at(5) },
    { id: "session-log", title: "Daily log", agent_id: "agent-ovra", memory_policy: "fresh", created_at: at(20000), last_active: at(300) },
  ];

  const messages: Message[] = [];
  let nextId = 1;
  const add = (session: string, role: Message["role"], content: string, minutesAgo: number, extra: Partial<Message> = {}) => {
    const agent = sessions.find((s) => s.id === session)!.agent_id;
    messages.push({
      id: nextId++,
      session_id: session,
      role,
      content,
      created_at: at(minutesAgo),
      author_agent_id: role === "assistant" ? agent : null,
      blocks: [],
      metadata: {},
      ...extra,
    });
  };

  // A long diary, so the history arrives in several pages.
  for (let day = 120; day >= 1; day -= 1) {
    add("session-log", day % 2 === 0 ? "user" : "assistant", day % 2 === 0 ? `Note for day ${121 - day}: water the plants.` : `Noted — day ${121 - day} logged.`, 300 + day * 60);
  }

  add("session-trip", "user", "Can you plan three days in Lisbon for early May?", 60);
  add(
    "session-trip",
    "assistant",
    [
      "Here is a relaxed plan for **three days in Lisbon**:",
      "",
      "1. *Alfama and the castle* — start early, before the crowds.",
      "2. *Belém* — the tower, the monastery and the pastries.",
      "3. *Sintra* — a day trip by train from Rossio.",
      "",
      "| Day | Morning | Afternoon | Evening |",
      "|---|---|---|---|",
      "| 1 | Castelo de São Jorge | Alfama walk | Fado in Mouraria |",
      "| 2 | Jerónimos Monastery | Torre de Belém | LX Factory |",
      "| 3 | Pena Palace | Quinta da Regaleira | Back to the city |",
      "",
      "- [x] Flights booked",
      "- [ ] Hotel in Baixa",
      "",
      "Want me to ~~guess~~ check the train times?",
    ].join("\n"),
    58,
    {
      metadata: {
        model: "demo-large",
        usage: { prompt_tokens: 812, completion_tokens: 164 },
        deliverables: [{ id: "deliverable-itinerary", filename: "lisbon-itinerary.md", size: 2048, content: "# Lisbon, three days\n" }],
      },
    },
  );
  add("session-trip", "user", "Yes, and hold a table for the fado night.", 14);
  add("session-trip", "assistant", "I drafted the booking message for the restaurant; it is waiting for your approval below.", 12, {
    awaiting_reply: true,
  });

  add("session-build", "user", "The build fails on main since this morning. Can you look?", 50);
  add(
    "session-build",
    "assistant",
    "Found it: a missing `await` in the loader. Fixed and the tests pass.\n\n```ts\nexport async function load(path: string): Promise<Config> {\n  const text = await readFile(path, \"utf8\");\n  return parse(text);\n}\n```",
    44,
    {
      blocks: [
        { id: "tool0", type: "tool_call", content: "workspace_bash", tool_input: { command: "npm test" }, tool_result: { stdout: "1 failed, 41 passed", exit_code: 1 }, index: 0 },
        {
          id: "tool1",
          type: "tool_call",
          content: "workspace_edit",
          tool_input: { file_path: "src/loader.ts", old_string: "const text = readFile(path, \"utf8\");", new_string: "const text = await readFile(path, \"utf8\");" },
          tool_result: { replacements: 1 },
          index: 1,
        },
        { id: "tool2", type: "tool_call", content: "workspace_bash", tool_input: { command: "npm test" }, tool_result: { stdout: "42 passed", exit_code: 0 }, index: 2 },
        { id: "t3", type: "text", content: "Found it: a missing `await` in the loader. Fixed and the tests pass.", index: 3 },
      ],
      metadata: { model: "demo-code", usage: { prompt_tokens: 2400, completion_tokens: 310 } },
    },
  );

  add("session-release", "user", "Draw the release flow and attach the checklist screenshot.", 8, {
    metadata: { attachments: [{ kind: "image", name: "checklist.png", path: "uploads/checklist.png" }] },
  });
  add(
    "session-release",
    "assistant",
    "The flow, as agreed last week:\n\n```mermaid\nflowchart LR\n  A[Freeze] --> B[Test]\n  B --> C{Green?}\n  C -- yes --> D[Tag]\n  C -- no --> B\n  D --> E[Publish]\n```\n\nI still need your go-ahead to announce the date to the team.",
    5,
    { awaiting_reply: true, metadata: { model: "demo-large", fell_back_from: [{ model: "demo-xl", category: "rate_limit" }] } },
  );

  const views = viewConversations(at);
  sessions.push(...views.sessions);
  for (const [session, role, content, minutesAgo, extra] of views.messages) add(session, role, content, minutesAgo, extra);

  const approvals: Approval[] = [
    {
      id: "approval-fado",
      tool_name: "message_send",
      agent_id: "agent-ovra",
      description: "Send a booking request to Casa de Fado",
      details: {
        from: "Ana Rivera",
        from_id: "ana@example.org",
        to: "Casa de Fado",
        to_id: "reservas@example.org",
        send_at: at(-60),
        text: "Hello! Could you hold a table for two on 3 May at 20:00?\nThank you, Ana",
        attachments: [],
      },
      mode: "async",
      status: "pending",
      created_at: at(12),
      session_id: "session-trip",
    },
  ];

  return {
    user: { ...DEMO_USER },
    agents,
    sessions,
    messages,
    approvals,
    files: {
      "session-build": {
        "README.md": "# Demo project\n\nA tiny project the Forge agent works on.\n",
        "src/loader.ts": "export async function load(path: string): Promise<Config> {\n  const text = await readFile(path, \"utf8\");\n  return parse(text);\n}\n",
        "src/main.ts": "import { load } from \"./loader\";\n\nawait load(\"config.json\");\n",
      },
      "session-release": { "uploads/checklist.png": "" },
    },
    contexts: {
      "session-build": { instructions: "Run the tests after every change.", files: ["README.md"] },
    },
    pulses: {
      "session-build": { enabled: true, cadence_minutes: 60, probe: { type: "command", value: "npm test --silent" }, post_on: "change", last_run: at(30) },
    },
    processes: [
      {
        process_id: "process-dev",
        session_id: "session-build",
        agent_id: "agent-forge",
        command: "npm run dev",
        kind: "serve",
        where: "computer",
        status: "running",
        started_at: at(35),
        exit_code: null,
        end_reason: null,
        output: ["> demo@1.0.0 dev", "> vite", "", "  ready in 312 ms", "  ➜  Local: http://localhost:5173/"],
      },
      {
        process_id: "process-test",
        session_id: "session-build",
        agent_id: "agent-forge",
        command: "npm test",
        kind: "run",
        where: "computer",
        status: "exited",
        started_at: at(45),
        exit_code: 0,
        end_reason: null,
        output: ["42 passed"],
      },
    ],
    notified: { "channel-launch/thread-plan": { notified: null, members: ["agent-ovra", "agent-scout"] } },
    channels: [{ id: "channel-launch", name: "launch", description: "Everything about the spring launch." }],
    threads: { "channel-launch": [{ id: "thread-plan", title: "Launch plan" }] },
    settings: { language: "en", instance_language: "en" },
  };
}

type DemoLine = [session: string, role: Message["role"], content: string, minutesAgo: number, extra?: Partial<Message>];

/**
 * The conversations that are no direct session, kept as sessions with a kind so the
 * history, the socket and the stored replies work for them as for any other: the launch
 * thread, Ovra and Scout talking, and a work session Scout took on for Ovra.
 */
function viewConversations(at: (minutesAgo: number) => string): { sessions: Session[]; messages: DemoLine[] } {
  const sessions: Session[] = [
    { id: "thread-plan", title: "Launch plan", agent_id: "agent-ovra", memory_policy: "normal", created_at: at(600), last_active: at(30), kind: "thread", channel_id: "channel-launch" },
    { id: "session-agents", title: "", agent_id: "agent-ovra", memory_policy: "normal", created_at: at(200), last_active: at(20), kind: "agent_dm", agent_b: "agent-scout" },
    {
      id: "work-survey",
      title: "Survey the launch venues",
      agent_id: "agent-scout",
      memory_policy: "normal",
      created_at: at(180),
      last_active: at(25),
      kind: "work",
      agent_name: "Scout",
      metadata: { delegated_by: "agent-ovra", report_back_to: "session-trip", report_back_title: "Lisbon trip" },
    },
  ];
  return {
    sessions,
    messages: [
      ["thread-plan", "user", "Where do we stand on the launch?", 40],
      ["thread-plan", "assistant", "The press kit is ready; the date waits on the venue survey.", 38],
      ["session-agents", "assistant", "Scout, which venues are still free in May?", 22],
      ["session-agents", "assistant", "Two of the three; the riverside hall is booked.", 21, { author_agent_id: "agent-scout" }],
      ["work-survey", "user", "Find out which launch venues are free in May.", 180],
      ["work-survey", "assistant", "Checked three venues: two are free in May.", 26],
    ],
  };
}
