// The signed-in shell as the browser and real-window tests mount it: the real shell over
// the REST client and every service, plus one test handle to read the current user again
// (which is how a new sign-in generation comes about). Never part of the shipped front end.
import { apiClient } from "../client/api/apiClient";
import { apiServices } from "../client/services/servicesMap";
import { TerminalDrawer } from "../client/panel/TerminalDrawer";
import { WebShell } from "../client/shell/WebShell";

const services = apiServices();

export function installShellTestHandle(): void {
  (window as unknown as { __shellTest?: unknown }).__shellTest = { readMe: () => apiClient.getMe() };
}

/** The shell, or with `terminalSession` only the terminal drawer on that session's workspace. */
export function ShellHarness({ terminalSession }: { terminalSession?: string | null }) {
  if (terminalSession) {
    return (
      <div id="terminal-harness" style={{ height: "100vh", display: "flex", flexDirection: "column", justifyContent: "flex-end" }}>
        <TerminalDrawer scope={{ sessionId: terminalSession }} socketPath={services.terminal.terminalWsUrl} onClose={() => undefined} />
      </div>
    );
  }
  return (
    <div id="shell-harness" style={{ height: "100vh" }}>
      <WebShell api={apiClient} services={services} />
    </div>
  );
}
