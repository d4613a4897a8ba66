// The end-to-end tests: the real program in the real engine, one test file at
// a time (each starts its own driver and program).
import { defineConfig } from "vitest/config";
import { fileURLToPath } from "node:url";

export default defineConfig({
  // Keep Vite's cache with the other installed modules, out of the tree.
  cacheDir: fileURLToPath(new URL("../node_modules/.vite-e2e", import.meta.url)),
  test: {
    root: fileURLToPath(new URL("./", import.meta.url)),
    include: ["**/*.e2e.ts"],
    environment: "node",
    fileParallelism: false,
    // Limits that catch a hang, not slowness: a test that drives the program
    // through several dialogs and restarts takes a minute on a busy machine.
    testTimeout: 180_000,
    hookTimeout: 180_000,
  },
});
