import { resolve } from "node:path";
import { mergeConfig } from "vite";
import conversationView from "./inWindow.config";

// Builds the real window's approvals test view as one classic script, the same way as
// the conversation's:
//   npx vite build -c e2e/approvalsInWindow.config.ts --outDir DIR
export default mergeConfig(conversationView, {
  build: {
    lib: {
      entry: resolve(import.meta.dirname, "approvalsInWindow.tsx"),
      name: "ovraApprovalsInWindow",
      fileName: () => "approvals-in-window.js",
    },
  },
});
