import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The desktop shell serves dist/ from its own scheme under a strict content
// policy (scripts only from the page's own files, no data: fonts), so every
// asset must be a real file with a relative address and nothing may be inlined.
export default defineConfig({
  base: "./",
  plugins: [react()],
  publicDir: "public",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: "jsdom",
    include: ["client/**/*.test.{ts,tsx}", "desktop/**/*.test.{ts,tsx}", "tools/**/*.test.ts", "testing/**/*.test.ts"],
    // The first test of a file also pays for loading its modules, which on a machine
    // busy with the browser and window tests can pass the default five seconds.
    testTimeout: 20000,
    setupFiles: ["testing/unmountEachTest.ts"],
  },
});
