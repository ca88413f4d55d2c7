// The approvals test view for the real window: the window's automation runs this bundle
// in the shipped page, which keeps its bridged transport on a window handle. Nothing of
// it is ever part of the shipped front end.
import { createRoot } from "react-dom/client";
import { setTransport, type Transport } from "../client/api/transport";
import { ApprovalsHarness } from "./ApprovalsHarness";

const page = window as unknown as { __OVRA_TRANSPORT__?: Transport; __OVRA_TEST_CONVERSATION__?: string };
if (page.__OVRA_TRANSPORT__) setTransport(page.__OVRA_TRANSPORT__);
const host = document.createElement("div");
host.id = "approvals-harness";
document.body.append(host);
createRoot(host).render(<ApprovalsHarness sessionId={page.__OVRA_TEST_CONVERSATION__ ?? ""} />);
