import { inWindowScript } from "./inWindowScript";

// Builds the real window's approvals test view as one classic script, the same way as
// the conversation's:
//   npx vite build -c e2e/approvalsInWindow.config.ts --outDir DIR
export default inWindowScript("approvals");
