// The feed test page for the browser tests: served by the stand-in server from its
// own origin. Built into a temporary folder, never into dist/.
import "../client/styles/look.css";
import { createRoot } from "react-dom/client";
import { FeedHarness } from "./FeedHarness";

const convId = new URLSearchParams(window.location.search).get("session") ?? "";
const root = document.getElementById("root");
if (root) createRoot(root).render(<FeedHarness convId={convId} />);
