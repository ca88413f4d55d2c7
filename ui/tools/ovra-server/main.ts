import { demoBridgeStep } from "./ops/bridge";
import { startOvraServer } from "./server";

// Runs the stand-in server from the command line. Prints one JSON line on standard output
// once both ports listen: {"origin": ..., "control": ...}, so a caller can read where it is.
//
//   tsx tools/ovra-server/main.ts [--port N] [--control-port N] [--token-delay-ms N]
//                                 [--static DIR] [--exit-on-stdin-close]

function usage(): never {
  process.stderr.write("usage: main.ts [--port N] [--control-port N] [--token-delay-ms N] [--static DIR] [--exit-on-stdin-close]\n");
  process.exit(2);
}

const args = process.argv.slice(2);
const options: { port: number; controlPort: number; tokenDelayMs: number; staticDir?: string } = { port: 0, controlPort: 0, tokenDelayMs: 25 };
let exitOnStdinClose = false;
for (let index = 0; index < args.length; index += 1) {
  const argument = args[index];
  const number = () => {
    const value = Number(args[++index]);
    if (!Number.isInteger(value) || value < 0) usage();
    return value;
  };
  if (argument === "--port") options.port = number();
  else if (argument === "--control-port") options.controlPort = number();
  else if (argument === "--token-delay-ms") options.tokenDelayMs = number();
  else if (argument === "--static") options.staticDir = args[++index] ?? usage();
  else if (argument === "--exit-on-stdin-close") exitOnStdinClose = true;
  else usage();
}

const server = await startOvraServer(options);
process.stdout.write(`${JSON.stringify({ origin: server.origin, control: server.control })}\n`);
process.stderr.write(`ovra-server: serving on ${server.origin}, control on ${server.control}\n`);

// Run from the command line the server is the demo's: its agents keep working, so the
// live view is seen moving. Tests start it in process and push their own changes.
const demoClock = setInterval(() => server.hub.push(demoBridgeStep(server.store)), 4000);

const stop = () => {
  clearInterval(demoClock);
  void server.close().finally(() => process.exit(0));
};
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
if (exitOnStdinClose) {
  // The parent holds our standard input; when it goes, so do we, even after a crash.
  process.stdin.on("end", stop);
  process.stdin.on("close", stop);
  process.stdin.resume();
}
