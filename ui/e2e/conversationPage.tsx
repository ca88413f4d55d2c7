// The conversation test page for the browser tests: served by the stand-in server from
// its own origin, so the page's own transport reaches it. Built into a temporary
// folder, never into dist/.
import { createRoot } from "react-dom/client";
import { ConversationHarness } from "./ConversationHarness";

const convId = new URLSearchParams(window.location.search).get("session") ?? "";
const root = document.getElementById("root");
if (root) createRoot(root).render(<ConversationHarness convId={convId} />);
