// The side panel for the real window: the window's automation runs this bundle in the
// shipped page, which keeps its bridged transport on a window handle.
import { createRoot } from "react-dom/client";
import { setTransport, type Transport } from "../client/api/transport";
import { PanelHarness, panelTargetFrom } from "./PanelHarness";

const page = window as unknown as { __OVRA_TRANSPORT__?: Transport; __panelTarget?: string };
if (page.__OVRA_TRANSPORT__) setTransport(page.__OVRA_TRANSPORT__);
const host = document.createElement("div");
host.id = "panel-in-window";
document.body.replaceChildren(host);
createRoot(host).render(<PanelHarness target={panelTargetFrom(page.__panelTarget ?? "dm:session-build:agent-forge")} />);
