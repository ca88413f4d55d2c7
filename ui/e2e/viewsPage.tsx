// The views test page for the browser tests: the target to show comes as JSON in "?target=".
import "../client/styles/look.css";
import { createRoot } from "react-dom/client";
import type { ShellTarget } from "../client/shell/shellTargets";
import { ViewsHarness } from "./ViewsHarness";

const target = JSON.parse(new URLSearchParams(window.location.search).get("target") ?? "null") as ShellTarget | null;
const root = document.getElementById("root");
if (root && target) createRoot(root).render(<ViewsHarness target={target} />);
