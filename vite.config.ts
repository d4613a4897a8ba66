/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { firstScreenPreloads } from "./tools/build/first_screen_preloads.mjs";

// The page lives in ui/. The native build passes QUORVELL_PAGE_OUT_DIR, a
// folder inside its build folder, and packs what lands there into the
// program's asset table; a build by hand goes to dist/.
const outDir = process.env.QUORVELL_PAGE_OUT_DIR || fileURLToPath(new URL("./dist", import.meta.url));

export default defineConfig({
  root: fileURLToPath(new URL("./ui", import.meta.url)),
  base: "/",
  plugins: [
    react(),
    tailwindcss(),
    // What the home screen, the first one, draws: its two typefaces (Latin
    // only; other scripts load when text needs them) and the logo.
    firstScreenPreloads(["inter-latin-opsz-normal.woff2", "outfit-latin-wght-normal.woff2", "quorvell.png"]),
  ],
  server: { port: 1420, strictPort: true },
  build: {
    outDir,
    emptyOutDir: true,
    target: "es2022",
    // Everything comes from the program's own scheme; nothing is inlined as
    // data: URLs so the asset table holds real files.
    assetsInlineLimit: 0,
    // The first script holds what the home screen needs; the views it does
    // not show come in scripts of their own, loaded from the program's memory
    // once it is painted. The workspace's, the code editor's included, is
    // the largest; the warning is about download time on the web.
    chunkSizeWarningLimit: 650,
  },
  test: {
    environment: "jsdom",
    root: fileURLToPath(new URL("./", import.meta.url)),
    include: ["ui/**/*.test.{ts,tsx}", "src/shell/page/*.test.ts"],
    globals: true,
    setupFiles: ["ui/test/setup.ts"],
    // The limits catch a test that hangs, not one that is slow: on a loaded
    // machine a whole-program render can take many times its quiet duration.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
