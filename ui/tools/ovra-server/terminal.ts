import type { WebSocket } from "ws";
import type { Recorder } from "./recorder";

// A small echoing stand-in for a shell on the conversation's workspace: it shows a prompt,
// echoes what is typed, answers a few commands, and records every resize.

const PROMPT = "\x1b[32mdemo@workspace\x1b[0m:~$ ";

function answer(line: string, size: { rows: number; cols: number }): string {
  const command = line.trim();
  if (command === "") return "";
  if (command === "ls") return "README.md  src\r\n";
  if (command === "pwd") return "/workspace\r\n";
  if (command === "size") return `${size.rows} rows, ${size.cols} columns\r\n`;
  if (command.startsWith("echo ")) return `${command.slice(5)}\r\n`;
  return `${command.split(" ")[0]}: not available in the demo terminal\r\n`;
}

export function acceptTerminal(ws: WebSocket, url: URL, recorder: Recorder): void {
  const size = { rows: 24, cols: 80 };
  let line = "";
  const write = (text: string) => ws.readyState === ws.OPEN && ws.send(Buffer.from(text, "utf8"), { binary: true });
  ws.on("error", () => ws.terminate());
  ws.on("message", (data, binary) => {
    const text = data.toString();
    if (!binary) {
      // Text frames are control messages: {"type": "resize", "rows", "cols"}.
      let message: unknown = text;
      try {
        message = JSON.parse(text);
      } catch {
        // recorded as text below
      }
      recorder.frame("terminal", url.pathname + url.search, message);
      const resize = message as { type?: unknown; rows?: unknown; cols?: unknown };
      if (resize?.type === "resize" && Number.isInteger(resize.rows) && Number.isInteger(resize.cols)) {
        size.rows = resize.rows as number;
        size.cols = resize.cols as number;
      }
      return;
    }
    recorder.frame("terminal", url.pathname + url.search, { input: text });
    for (const character of text) {
      if (character === "\r" || character === "\n") {
        write(`\r\n${answer(line, size)}${PROMPT}`);
        line = "";
      } else if (character === "\x7f") {
        if (line.length > 0) {
          line = line.slice(0, -1);
          write("\b \b");
        }
      } else if (character === "\x04") {
        ws.close(1000, "exit");
        return;
      } else {
        line += character;
        write(character);
      }
    }
  });
  write(`Demo terminal on ${url.searchParams.get("session_id") ?? url.searchParams.get("channel_id") ?? "workspace"}\r\n${PROMPT}`);
}
