// The desktop host's test views for the real window: the window's automation runs this
// bundle in the shipped page, which keeps its bridged transport on a window handle.
// "__OVRA_TEST_HOST_VIEW__" = "shell" mounts the whole shell with the host object, else
// the host's views on their own. Nothing of it is ever part of the shipped front end.
import { createRoot } from "react-dom/client";
import { setTransport, type Transport } from "../client/api/transport";
import { HostHarness } from "./HostHarness";
import { HostShellHarness } from "./HostShellHarness";

const page = window as unknown as { __OVRA_TRANSPORT__?: Transport; __OVRA_TEST_HOST_VIEW__?: string };
if (page.__OVRA_TRANSPORT__) setTransport(page.__OVRA_TRANSPORT__);
const host = document.createElement("div");
host.id = "host-harness-root";
document.body.append(host);
createRoot(host).render(page.__OVRA_TEST_HOST_VIEW__ === "shell" ? <HostShellHarness /> : <HostHarness />);
