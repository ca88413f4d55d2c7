// The on-demand chunks of the feed. Nothing here is imported until a row needs it.
import { lazyModule } from "../kit/lazyModule";

export const loadHighlighter = lazyModule(() => import("./highlighter"));
export const loadMermaid = lazyModule(() => import("./mermaidRenderer"));
