// The approvals test page for the browser tests, served by the stand-in server from its
// own origin. Built into a temporary folder, never into dist/.
import { createRoot } from "react-dom/client";
import { ApprovalsHarness } from "./ApprovalsHarness";

const query = new URLSearchParams(window.location.search);
const sessionId = query.get("session") ?? "";
const paneId = query.get("pane") ?? undefined;
const root = document.getElementById("root");
if (root) createRoot(root).render(<ApprovalsHarness sessionId={sessionId} paneId={paneId} />);
