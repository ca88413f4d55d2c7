// @vitest-environment node
import { describe, expect, test } from "vitest";
import { WebSocket } from "ws";
import { apiClient } from "../../client/api/apiClient";
import { useStandInServer } from "./testing/standInServer";

const stand = useStandInServer({ clientTransport: true });

function socket(path: string) {
  const ws = new WebSocket(stand.server.origin.replace("http", "ws") + path);
  const texts: string[] = [];
  const binary: string[] = [];
  ws.on("message", (data, isBinary) => (isBinary ? binary : texts).push(data.toString()));
  const opened = new Promise<void>((done, fail) => {
    ws.once("open", () => done());
    ws.once("error", fail);
  });
  return { ws, texts, binary, opened };
}

describe("speech", () => {
  test("a streamed reading arrives as one WAV per sentence with the language it ended in", async () => {
    const languages: (string | null)[] = [];
    const parts: Blob[] = [];
    for await (const part of apiClient.synthesizeStream("First sentence. Second one! Third?", undefined, { start: true, onEndLanguage: (language) => languages.push(language) })) {
      parts.push(part);
    }
    expect(parts).toHaveLength(3);
    const head = new Uint8Array(await parts[0]!.arrayBuffer()).slice(0, 4);
    expect(String.fromCharCode(...head)).toBe("RIFF");
    expect(languages).toEqual(["en"]);
    const received = (await stand.server.controls.received()).requests.find((request) => request.operation === "synthesizeStream");
    expect(received?.body).toEqual({ text: "First sentence. Second one! Third?", start: true });
  });

  test("streamed transcription answers partial words and a final text", async () => {
    const stream = socket("/api/transcribe/stream");
    await stream.opened;
    stream.ws.send(JSON.stringify({ op: "reset" }));
    // One second of 16-bit samples, in ten chunks as the capture worklet sends them.
    for (let chunk = 0; chunk < 10; chunk += 1) stream.ws.send(Buffer.alloc(3200), { binary: true });
    stream.ws.send(JSON.stringify({ op: "finalize" }));
    await expect.poll(() => stream.texts.some((text) => JSON.parse(text).type === "final")).toBe(true);
    const frames = stream.texts.map((text) => JSON.parse(text));
    expect(frames.at(-1)).toEqual({ type: "final", text: "please read me" });
    expect(frames.filter((frame) => frame.type === "partial").map((frame) => frame.text)).toEqual(["please", "please read", "please read me"]);
    expect(frames.find((frame) => frame.text === "please read")).toEqual({ type: "partial", text: "please read", committed: "please" });
    stream.ws.close();
  });

  test("a refused transcription answers an error carrying the refusal", async () => {
    const refusal = { code: "ALLOWANCE_EXHAUSTED", detail: { code: "ALLOWANCE_EXHAUSTED", message: "Allowance used up", stored: false } };
    await stand.server.controls.call("POST", "/transcribe", { refusal });
    const stream = socket("/api/transcribe/stream");
    await stream.opened;
    stream.ws.send(JSON.stringify({ op: "reset" }));
    await expect.poll(() => stream.texts.length).toBe(1);
    expect(JSON.parse(stream.texts[0]!)).toEqual({ type: "error", ...refusal });
    stream.ws.close();
  });

  test("an uploaded recording is transcribed by its length", async () => {
    const reply = await apiClient.transcribeRaw(new Blob([new Uint8Array(16000 * 2 * 2)]), 16000);
    expect(reply).toEqual({ text: "please read me the latest message" });
    const short = await apiClient.transcribeRaw(new Blob([new Uint8Array(100)]), 16000);
    expect(short).toEqual({ text: "" });
  });
});

describe("terminal", () => {
  test("echoes keystrokes, answers a command and follows the size it is told", async () => {
    const terminal = socket("/api/ws/terminal?session_id=session-build");
    await terminal.opened;
    await expect.poll(() => terminal.binary.join("")).toContain("$ ");
    terminal.ws.send(JSON.stringify({ type: "resize", rows: 30, cols: 100 }));
    terminal.ws.send(Buffer.from("ls\r"), { binary: true });
    terminal.ws.send(Buffer.from("sizf\x7fe\r"), { binary: true });
    await expect.poll(() => terminal.binary.join("")).toContain("30 rows, 100 columns");
    const output = terminal.binary.join("");
    expect(output).toContain("Demo terminal on session-build");
    expect(output).toContain("ls\r\nREADME.md  src\r\n");
    const frames = (await stand.server.controls.received()).frames.filter((frame) => frame.socket === "terminal");
    expect(frames[0]).toEqual({ socket: "terminal", path: "/api/ws/terminal?session_id=session-build", message: { type: "resize", rows: 30, cols: 100 } });
    terminal.ws.close();
  });

  test("a socket with a wrong key is refused before it opens", async () => {
    const terminal = socket("/api/ws/terminal?session_id=session-build&api_key=wrong");
    await expect(terminal.opened).rejects.toThrow(/401/);
  });
});
