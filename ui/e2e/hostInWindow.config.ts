import { inWindowScript } from "./inWindowScript";

// Builds the real window's test view of the desktop host as one classic script, for the
// window's automation to run inside the shipped page:
//   npx vite build -c e2e/hostInWindow.config.ts --outDir DIR
export default inWindowScript("host");
