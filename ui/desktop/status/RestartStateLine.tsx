import { useLanguage } from "../../client/i18n/useLanguage";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { busyList } from "./busyList";
import type { RestartState } from "./restartTable";
import { Button } from "../../client/kit";

export function RestartStateLine({ state, onApplyNow }: { state: RestartState; onApplyNow: () => void }) {
  const translate = useDesktopTranslate();
  const { language } = useLanguage();
  switch (state.kind) {
    case "applying":
      return <span role="status">{translate("desktop.settings.applying")}</span>;
    case "failed":
      return <span role="alert">{state.message}</span>;
    case "waiting": {
      const busy = busyList(state.busy, language);
      return (
        <span className="app-restart-waiting">
          <span role="status">{translate("desktop.settings.appliesWhenIdle", { busy })}</span>{" "}
          <Button onClick={onApplyNow}>
            {translate("desktop.settings.applyNow", { busy })}
          </Button>
        </span>
      );
    }
    case "idle":
      return null;
  }
}
