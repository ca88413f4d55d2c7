import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

// Builds the real window's shell test view as one classic script, for the window's
// automation to run inside the shipped page. Its diagram and colouring chunks are
// folded into the one script, which is how the window's policy is put to the test:
// they must run without eval.
//   npx vite build -c e2e/shellInWindow.config.ts --outDir DIR
export default defineConfig({
  root: resolve(import.meta.dirname, ".."),
  plugins: [react()],
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  logLevel: "warn",
  build: {
    emptyOutDir: true,
    lib: {
      entry: resolve(import.meta.dirname, "shellInWindow.tsx"),
      formats: ["iife"],
      name: "ovraShellInWindow",
      fileName: () => "shell-in-window.js",
    },
  },
});
