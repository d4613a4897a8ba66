import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

export default {
  root: fileURLToPath(new URL("./", import.meta.url)),
  cacheDir: fileURLToPath(new URL("../../../node_modules/.vite-bench", import.meta.url)),
  logLevel: "warn",
  plugins: [react(), tailwindcss()],
  build: { outDir: process.env.BENCH_OUT, emptyOutDir: true, target: "es2022" },
};
