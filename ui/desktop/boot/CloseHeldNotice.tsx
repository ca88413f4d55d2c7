import { useEffect, useState } from "react";
import { isPlainObject } from "../../client/kit/isPlainObject";
import { useLanguage } from "../../client/i18n/useLanguage";
import { onEdgeEvent, type Unlisten } from "../desktopCommands";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { busyList } from "../status/busyList";
import { Button } from "../../client/kit";

/**
 * Why the window did not close: the native close check found work running (or could not
 * tell) and says so with "desktop.close_held". Each event replaces the list shown.
 */
export function CloseHeldNotice() {
  const translate = useDesktopTranslate();
  const { language } = useLanguage();
  const [busy, setBusy] = useState<unknown[]>([]);

  useEffect(() => {
    let mounted = true;
    let unlisten: Unlisten | null = null;
    onEdgeEvent((event) => {
      if (mounted && isPlainObject(event) && event.event === "desktop.close_held" && Array.isArray(event.busy)) {
        setBusy(event.busy);
      }
    }).then(
      (stop) => (mounted ? (unlisten = stop) : stop()),
      () => undefined,
    );
    return () => {
      mounted = false;
      unlisten?.();
    };
  }, []);

  if (busy.length === 0) return null;
  const text = busy.includes("unknown")
    ? translate("desktop.close.unknown")
    : translate("desktop.close.active", { busy: busyList(busy, language) });
  return (
    <div role="alert" className="app-notices app-close-notice app-pane-notice">
      {text}{" "}
      <Button className="app-notice-action" onClick={() => setBusy([])}>
        {translate("desktop.close.dismiss")}
      </Button>
    </div>
  );
}
