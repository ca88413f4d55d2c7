import { useState } from "react";
import type { TranslateFunction } from "../../client/i18n/types";
import { canvasNetwork, edgeCall, settle } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { canvasGrant, type CanvasGrant } from "./canvasPage";
import { Button } from "../../client/kit";

type Artifact = Record<string, unknown>;

/** The sites a grant names, as the bar writes them; only a leading "https://" is dropped. */
export function sitesText(grant: CanvasGrant, t: TranslateFunction): string {
  if (grant.requested.level === "open") return t("desktop.canvas.net.anySite");
  const hosts = grant.requested.hosts.map((host) => (host.startsWith("https://") ? host.slice("https://".length) : host));
  if (hosts.length === 1) return hosts[0]!;
  if (hosts.length === 2) return t("desktop.canvas.net.two", { a: hosts[0]!, b: hosts[1]! });
  return t("desktop.canvas.net.more", { a: hosts[0]!, count: hosts.length - 1 });
}

/**
 * What network a page has or asks for, with the button to allow it (the native question)
 * or block it. It never changes the artifact: the agent answers with a new one.
 */
export function CanvasNetworkBar({ artifact }: { artifact: Artifact }) {
  const t = useDesktopTranslate();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const grant = canvasGrant(artifact);
  if (!grant) return null;
  const id = typeof artifact.id === "string" ? artifact.id : "";
  const fallback = t("desktop.common.didNotWork");

  const run = async (call: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    const outcome = await settle(call(), fallback);
    setBusy(false);
    if (outcome.kind === "refused") setError(outcome.message);
  };
  const granted = grant.granted === true;
  const sites = sitesText(grant, t);
  return (
    <div className="app-canvas-net" role="status">
      <span>{t(granted ? "desktop.canvas.net.reaches" : "desktop.canvas.net.wants", { sites })}</span>
      {granted ? (
        <Button disabled={busy} onClick={() => void run(() => edgeCall("canvas.network.revoke", { artifact_id: id }))}>
          {t("desktop.canvas.net.block")}
        </Button>
      ) : (
        <Button disabled={busy} onClick={() => void run(() => canvasNetwork(id))}>
          {t("desktop.canvas.net.allow")}
        </Button>
      )}
      {error !== null && (
        <span className="app-canvas-net__error" role="alert">
          {error}
        </span>
      )}
    </div>
  );
}
