// The shell's main-pane views for the real window: the window's automation runs this bundle
// in the shipped page, which keeps its bridged transport on a window handle; the target
// comes in "__OVRA_TEST_VIEW_TARGET__". Nothing of it is ever part of the shipped front end.
import { createRoot } from "react-dom/client";
import { setTransport, type Transport } from "../client/api/transport";
import type { ShellTarget } from "../client/shell/shellTargets";
import { ViewsHarness } from "./ViewsHarness";

const page = window as unknown as { __OVRA_TRANSPORT__?: Transport; __OVRA_TEST_VIEW_TARGET__?: ShellTarget };
if (page.__OVRA_TRANSPORT__) setTransport(page.__OVRA_TRANSPORT__);
const host = document.createElement("div");
host.id = "views-in-window";
document.body.replaceChildren(host);
if (page.__OVRA_TEST_VIEW_TARGET__) createRoot(host).render(<ViewsHarness target={page.__OVRA_TEST_VIEW_TARGET__} />);
