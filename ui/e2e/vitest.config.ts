import { defineConfig } from "vitest/config";

// Browser tests: a real Chromium against the built front end, served from
// loopback under the application's content policy.
export default defineConfig({
  // Keep the cache with the others, not in a node_modules inside e2e/.
  cacheDir: "../node_modules/.vite-e2e",
  test: {
    root: import.meta.dirname,
    environment: "node",
    include: ["**/*.e2e.ts"],
    fileParallelism: false,
    testTimeout: 30000,
    hookTimeout: 90000,
  },
});
