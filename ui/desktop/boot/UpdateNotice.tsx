import { useCallback, useEffect, useRef, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { updaterCheck, updaterInstall, updaterRestart } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { Button } from "../../client/kit";

type UpdateState =
  | { kind: "idle" }
  | { kind: "available" | "downloading" | "ready"; version: string }
  | { kind: "error"; version: string | null };

function versionOf(reply: unknown): string | null {
  return isPlainObject(reply) && typeof reply.version === "string" && reply.version !== "" ? reply.version : null;
}

/**
 * Offers a newer portable build: checks once per mounting, downloads on request and then
 * offers the restart. The updater's own error text never reaches the page; a failure
 * reads the same whatever went wrong.
 */
export function UpdateNotice() {
  const translate = useDesktopTranslate();
  const [state, setState] = useState<UpdateState>({ kind: "idle" });
  const [dismissed, setDismissed] = useState(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    void updaterCheck().then(
      (reply) => {
        const version = versionOf(reply);
        if (mounted.current && isPlainObject(reply) && reply.available === true && version !== null) {
          setState({ kind: "available", version });
        }
      },
      () => undefined,
    );
    return () => {
      mounted.current = false;
    };
  }, []);

  const download = useCallback((version: string) => {
    setState({ kind: "downloading", version });
    void updaterInstall().then(
      (reply) => {
        if (!mounted.current) return;
        const ok = isPlainObject(reply) && reply.ok === true;
        setState(ok ? { kind: "ready", version: versionOf(reply) ?? version } : { kind: "error", version });
      },
      () => mounted.current && setState({ kind: "error", version }),
    );
  }, []);

  const restart = useCallback((version: string) => {
    void updaterRestart().catch(() => mounted.current && setState({ kind: "error", version }));
  }, []);

  if (dismissed || state.kind === "idle") return null;
  const later = (
    <Button onClick={() => setDismissed(true)}>
      {translate("desktop.update.later")}
    </Button>
  );
  switch (state.kind) {
    case "available":
      return (
        <div role="status" className="app-update-notice">
          <span>{translate("desktop.update.available", { version: state.version })}</span>
          <Button variant="primary" onClick={() => download(state.version)}>
            {translate("desktop.update.download")}
          </Button>
          {later}
        </div>
      );
    case "downloading":
      return (
        <div role="status" className="app-update-notice is-busy">
          <span>{translate("desktop.update.downloading", { version: state.version })}</span>
        </div>
      );
    case "ready":
      return (
        <div role="status" className="app-update-notice is-ready">
          <span>{translate("desktop.update.ready", { version: state.version })}</span>
          <Button variant="primary" onClick={() => restart(state.version)}>
            {translate("desktop.update.restart")}
          </Button>
          {later}
        </div>
      );
    case "error": {
      const version = state.version;
      return (
        <div role="alert" className="app-update-notice is-error">
          <span>{translate("desktop.update.failed")}</span>
          {version !== null && (
            <Button variant="primary" onClick={() => download(version)}>
              {translate("desktop.update.retry")}
            </Button>
          )}
          <Button onClick={() => setDismissed(true)}>
            {translate("desktop.update.dismiss")}
          </Button>
        </div>
      );
    }
  }
}
