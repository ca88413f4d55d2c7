// The shell for the real window: the window's automation runs this bundle in the shipped
// page, which keeps its bridged transport on a window handle.
import { createRoot } from "react-dom/client";
import { setTransport, type Transport } from "../client/api/transport";
import { installShellTestHandle, ShellHarness } from "./ShellHarness";

const page = window as unknown as { __OVRA_TRANSPORT__?: Transport };
if (page.__OVRA_TRANSPORT__) setTransport(page.__OVRA_TRANSPORT__);
installShellTestHandle();
const host = document.createElement("div");
host.id = "shell-in-window";
document.body.replaceChildren(host);
createRoot(host).render(<ShellHarness />);
