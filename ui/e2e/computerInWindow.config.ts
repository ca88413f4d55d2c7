import { inWindowScript } from "./inWindowScript";

// Builds the real window's computer settings view as one classic script, for the
// window's automation to run inside the shipped page:
//   npx vite build -c e2e/computerInWindow.config.ts --outDir DIR
export default inWindowScript("computer");
