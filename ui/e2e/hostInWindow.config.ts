import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

// Builds the real window's test view of the desktop host as one classic script, for the
// window's automation to run inside the shipped page:
//   npx vite build -c e2e/hostInWindow.config.ts --outDir DIR
export default defineConfig({
  root: resolve(import.meta.dirname, ".."),
  plugins: [react()],
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  logLevel: "warn",
  build: {
    emptyOutDir: true,
    lib: {
      entry: resolve(import.meta.dirname, "hostInWindow.tsx"),
      formats: ["iife"],
      name: "ovraHostInWindow",
      fileName: () => "host-in-window.js",
    },
  },
});
