// The stand-in Ovra server with the conversations the shell benchmark opens: the demo
// account plus empty, 50-, 1,000-, 2,000- and 10,000-message conversations. A streamed
// reply is stored, so every streaming run gets an empty and two 1,000-message conversations
// of its own (one for the word stream, one for the long Markdown reply). Prints the same JSON line as the server's own command and ends when its
// standard input closes.
//
//   node --import <tsx loader> bench/shellBenchServer.ts
import { demoData, type DemoData, type Message } from "../ui/tools/ovra-server/demoData";
import { startOvraServer } from "../ui/tools/ovra-server/server";

/** How many streaming runs the benchmark can make; it passes its own count in STREAM_RUNS. */
const STREAM_RUNS = Number(process.env.STREAM_RUNS ?? "5");

export const BENCH_SIZES: Record<string, number> = {
  "bench-50": 50,
  "bench-2k": 2000,
  "bench-10k": 10000,
};
for (let run = 0; run < STREAM_RUNS; run += 1) {
  BENCH_SIZES[`bench-empty-${run}`] = 0;
  BENCH_SIZES[`bench-1k-${run}`] = 1000;
  BENCH_SIZES[`bench-reply-${run}`] = 1000;
}

function benchData(): DemoData {
  const data = demoData();
  const now = Date.now();
  let nextId = Math.max(0, ...data.messages.map((message) => message.id)) + 1;
  for (const [id, size] of Object.entries(BENCH_SIZES)) {
    data.sessions.push({
      id,
      title: `Benchmark ${size}`,
      agent_id: "agent-ovra",
      memory_policy: "normal",
      created_at: new Date(now - 86_400_000).toISOString(),
      last_active: new Date(now - 60_000).toISOString(),
    });
    for (let index = 0; index < size; index += 1) {
      const role: Message["role"] = index % 2 === 0 ? "user" : "assistant";
      data.messages.push({
        id: nextId++,
        session_id: id,
        role,
        content: role === "user" ? `Question ${index}: how is step ${index} going?` : `Step ${index} is done. **Next**: step ${index + 1}, then a short check.`,
        created_at: new Date(now - (size - index) * 60_000).toISOString(),
        author_agent_id: role === "assistant" ? "agent-ovra" : null,
        blocks: [],
        metadata: {},
      });
    }
  }
  return data;
}

void startOvraServer({ data: benchData, tokenDelayMs: 0 }).then((server) => {
  process.stdout.write(`${JSON.stringify({ origin: server.origin, control: server.control })}\n`);
  const stop = () => void server.close().finally(() => process.exit(0));
  process.stdin.on("end", stop);
  process.stdin.on("close", stop);
  process.stdin.resume();
});
