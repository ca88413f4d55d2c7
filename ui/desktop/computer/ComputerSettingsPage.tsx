import { AdvancedPages, ConfigActions, ConfigPageSection } from "../settings/ConfigPages";
import { configPages } from "../settings/configSchema";
import { useConfigEditor } from "../settings/useConfigEditor";
import { useDesktopTranslate } from "../i18n/useDesktopTranslate";
import { useDesktopStatusContext } from "../status/desktopStatusContext";
import { RestartCoordinatorContext, type RestartCoordinator } from "../status/restartCoordinatorContext";
import { RestartStateLine } from "../status/RestartStateLine";
import { FoldersSection } from "./FoldersSection";
import { LocalToolsSettings } from "./LocalToolsSettings";
import { TerminalsSection } from "./TerminalsSection";
import { VoiceEnrolmentSection } from "./VoiceEnrolmentSection";

const VOICE_PAGE = "Voice";

/** The settings dialog's "This computer" tab. */
export function ComputerSettingsPage({ restarts }: { restarts: RestartCoordinator }) {
  return (
    <RestartCoordinatorContext.Provider value={restarts}>
      <ComputerSettings />
    </RestartCoordinatorContext.Provider>
  );
}

function ComputerSettings() {
  const translate = useDesktopTranslate();
  const { connected } = useDesktopStatusContext();
  const editor = useConfigEditor();
  const heading = translate("desktop.computer.title");

  if (connected === false) {
    return (
      <section aria-label={heading}>
        <h2>{heading}</h2>
        {editor.restart.kind === "idle" ? (
          <p className="shell-fallback-note">{translate("desktop.settings.notRunning")}</p>
        ) : (
          <RestartStateLine state={editor.restart} onApplyNow={editor.applyNow} />
        )}
      </section>
    );
  }

  const everyday = configPages(editor.schema, "everyday");
  const voicePage = everyday.find((page) => page.page === VOICE_PAGE);
  return (
    <section className="app-settings" aria-label={heading}>
      <h2>{heading}</h2>
      {editor.loadError !== null && <p role="alert">{editor.loadError}</p>}
      {everyday
        .filter((page) => page.page !== VOICE_PAGE)
        .map((page) => (
          <ConfigPageSection key={page.page} page={page} editor={editor} />
        ))}
      <FoldersSection />
      <LocalToolsSettings />
      {voicePage && <ConfigPageSection page={voicePage} editor={editor} />}
      <VoiceEnrolmentSection />
      <TerminalsSection />
      <AdvancedPages pages={configPages(editor.schema, "advanced")} editor={editor} />
      <ConfigActions editor={editor} />
    </section>
  );
}
