import { inWindowScript } from "./inWindowScript";

// Builds the real window's views test view as one classic script, for the window's
// automation to run inside the shipped page:
//   npx vite build -c e2e/viewsInWindow.config.ts --outDir DIR
export default inWindowScript("views");
