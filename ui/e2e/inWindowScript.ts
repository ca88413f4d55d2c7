import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig, type UserConfig } from "vite";

/** The build of one real-window test view, `e2e/<view>InWindow.tsx`, as one classic script
 * (`<view>-in-window.js`) that the window's automation runs inside the shipped page. Lazy
 * chunks are folded into the script, so they too run under the window's policy. */
export function inWindowScript(view: string): UserConfig {
  const global = `ovra${view[0]!.toUpperCase()}${view.slice(1)}InWindow`;
  return defineConfig({
    root: resolve(import.meta.dirname, ".."),
    plugins: [react()],
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    logLevel: "warn",
    build: {
      emptyOutDir: true,
      lib: {
        entry: resolve(import.meta.dirname, `${view}InWindow.tsx`),
        formats: ["iife"],
        name: global,
        fileName: () => `${view}-in-window.js`,
      },
    },
  });
}
