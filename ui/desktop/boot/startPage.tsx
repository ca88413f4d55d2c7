import { StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { currentLanguage } from "../../client/i18n/currentLanguage";
import { BootGate } from "./BootGate";
import { readPortableBoot } from "./pageGlobal";

/**
 * Renders the boot gate into the page. The bridged transport is installed before this
 * runs (the entry imports it first), and the root element carries the language so that
 * every screen, desktop or web, starts in the same one.
 */
export function startPage(container: HTMLElement | null): Root | null {
  document.documentElement.setAttribute("lang", currentLanguage());
  if (!container) return null;
  const root = createRoot(container);
  root.render(
    <StrictMode>
      <BootGate boot={readPortableBoot()} />
    </StrictMode>,
  );
  return root;
}
