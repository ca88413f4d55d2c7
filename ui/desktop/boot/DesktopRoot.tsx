import { useCallback, useState } from "react";
import { setCookieAuthActive } from "../../client/api/authSession";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { DesktopStatusContext } from "../status/desktopStatusContext";
import { RestartCoordinatorContext } from "../status/restartCoordinatorContext";
import { useDesktopStatus } from "../status/useDesktopStatus";
import { useRestartCoordinator } from "../status/useRestartCoordinator";
import { CloseHeldNotice } from "./CloseHeldNotice";
import { DesktopLanguage } from "./DesktopLanguage";
import { DesktopShell } from "./DesktopShell";
import { FirstRunWizard } from "./FirstRunWizard";
import { UpdateNotice } from "./UpdateNotice";
import { useNeedsFirstRun } from "./useNeedsFirstRun";
import { useShellHost } from "../host/useShellHost";

/**
 * Whose shell this is: a different signed-in user gets a shell of their own. The agent
 * names the person inside its reply's "status" object.
 */
function userKey(reply: Record<string, unknown> | null): string {
  const person = isPlainObject(reply) ? reply.status : undefined;
  if (!isPlainObject(person)) return "";
  const id = person.user_id ?? person.user;
  return typeof id === "string" || typeof id === "number" ? String(id) : "";
}

/**
 * What the window shows once the setup is known: the wizard while this computer still
 * needs it, the shell only while the agent is linked and signed in (it rides out a short
 * drop), the starting screen while the link comes up, and otherwise a note that the
 * agent is not answering. The window never keeps showing the shell on a dead link.
 */
export function DesktopRoot({ canCorrect }: { canCorrect: boolean }) {
  const status = useDesktopStatus();
  const restarts = useRestartCoordinator(status);
  const [retired, setRetired] = useState(false);
  const first = useNeedsFirstRun(status, restarts.state.kind === "applying");
  const [opened, setOpened] = useState(false);
  if (first && !opened) setOpened(true);
  const wizard = first || opened;

  const signedIn = isPlainObject(status.status) ? status.status.signed_in : undefined;
  const ready = !wizard && status.connected === true && signedIn === true;
  const [wasReady, setWasReady] = useState(false);
  if (ready && !wasReady) setWasReady(true);
  if (wizard && wasReady) setWasReady(false);
  const shell = ready || (wasReady && !wizard);
  const starting = !wizard && !shell && (status.connected !== true || status.status === null);

  // The agent holds this computer's sign-in and the bridge carries it, so the web client
  // runs on cookie sign-in. Set while rendering, before the shell's first requests (its
  // effects run before ours would).
  if (ready) setCookieAuthActive(true);

  // The host lives as long as the root, not the shell: the agent's questions, the
  // conversation it follows, the canvas and a voice registration carry on while the
  // wizard or the starting screen stands in for the shell.
  const host = useShellHost(status, { restarts, ready });

  const onDone = useCallback(() => setOpened(false), []);
  const onRetire = useCallback(() => setRetired(true), []);

  return (
    <DesktopLanguage>
      <DesktopStatusContext.Provider value={status}>
        <CloseHeldNotice />
        {shell && <UpdateNotice />}
        {wizard ? (
          <RestartCoordinatorContext.Provider value={restarts}>
            <div className="app-web-firstrun">
              <FirstRunWizard onDone={onDone} canCorrect={canCorrect && !retired} onRetire={onRetire} />
            </div>
          </RestartCoordinatorContext.Provider>
        ) : shell ? (
          <DesktopShell key={userKey(status.status)} host={host} restarts={restarts} />
        ) : starting ? (
          <StartingScreen />
        ) : (
          <NotConnectedNote />
        )}
      </DesktopStatusContext.Provider>
    </DesktopLanguage>
  );
}

function StartingScreen() {
  const translate = useDesktopTranslate();
  return (
    <main className="app-web-starting">
      <div role="status" className="app-starting">
        <span className="app-starting__mark" aria-hidden="true">
          Ovra
        </span>
        <span className="app-starting__track" aria-hidden="true" />
        <span>{translate("desktop.connection.starting")}</span>
      </div>
    </main>
  );
}

function NotConnectedNote() {
  const translate = useDesktopTranslate();
  return (
    <p role="status" className="app-web-shell-note">
      {translate("desktop.connection.notConnected")}
    </p>
  );
}
