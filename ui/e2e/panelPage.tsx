// The side panel test page for the browser tests, served by the stand-in server from its
// own origin; `?target=` chooses the conversation (see PanelHarness).
import "../client/styles/look.css";
import { createRoot } from "react-dom/client";
import { PanelHarness, panelTargetFrom } from "./PanelHarness";

const root = document.getElementById("root");
if (root) createRoot(root).render(<PanelHarness target={panelTargetFrom(new URLSearchParams(window.location.search).get("target") ?? "dm:session-build:agent-forge")} />);
