// This computer's settings page for the real window: the window's automation runs this
// bundle in the shipped page, where the page bridge answers through the agent link.
// Nothing of it is ever part of the shipped front end.
import { createRoot } from "react-dom/client";
import { ComputerHarness } from "./ComputerHarness";

const page = window as unknown as { __OVRA_TEST_IN_DIALOG__?: boolean };
const host = document.createElement("div");
host.id = "computer-harness";
document.body.append(host);
createRoot(host).render(<ComputerHarness inDialog={page.__OVRA_TEST_IN_DIALOG__ === true} />);
