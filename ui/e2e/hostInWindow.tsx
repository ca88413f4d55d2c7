// The desktop host's test view for the real window: the window's automation runs this
// bundle in the shipped page. Nothing of it is ever part of the shipped front end.
import { createRoot } from "react-dom/client";
import { HostHarness } from "./HostHarness";

const host = document.createElement("div");
host.id = "host-harness-root";
document.body.append(host);
createRoot(host).render(<HostHarness />);
