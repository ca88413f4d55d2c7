// The shell test page for the browser tests, served by the stand-in server from its own origin.
import "../client/styles/look.css";
import { createRoot } from "react-dom/client";
import { installShellTestHandle, ShellHarness } from "./ShellHarness";

installShellTestHandle();
const root = document.getElementById("root");
if (root) createRoot(root).render(<ShellHarness terminalSession={new URLSearchParams(window.location.search).get("terminal")} />);
