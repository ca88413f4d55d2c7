import { inWindowScript } from "./inWindowScript";

// Builds the real window's side panel test view as one classic script.
//   npx vite build -c e2e/panelInWindow.config.ts --outDir DIR
export default inWindowScript("panel");
