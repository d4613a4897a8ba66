// The response pane handed a 20 MB JSON answer in the real engine (WebKitGTK's
// MiniBrowser, driven by WebKitWebDriver), against the same text shown as one
// block of text, side by side in one run. For the pane it measures the first
// answer of the page's life and a next one: the longest gap between two
// frames from the hand-over on (the main-thread stall), the hand-over itself,
// the first drawn screen, and the time until the whole document is in the
// editor; and the growth of the engine's memory (PSS over its process tree).
// It starts where the send flow hands the answer to the view. Not a test: it
// prints figures.
//
//   node bench/page/response_20mb.bench.mjs [megabytes]
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureDisplay, pssTree, removeScratch, startSession } from "./engine.mjs";

ensureDisplay();

const megabytes = Number(process.argv[2] ?? 20);
const root = fileURLToPath(new URL("../../", import.meta.url));
const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const out = mkdtempSync(join(tmpdir(), "qv-bench-"));

const build = spawnSync("npx", ["vite", "build", "-c", "bench/page/response_20mb/vite.config.mjs"], {
  cwd: root,
  env: { ...process.env, BENCH_OUT: out },
  stdio: ["ignore", "ignore", "inherit"],
});
if (build.status !== 0) throw new Error("the bench page did not build");

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2" };
const server = createServer((req, res) => {
  const path = new URL(req.url ?? "/", "http://x").pathname;
  try {
    const bytes = readFileSync(join(out, path === "/" ? "index.html" : path));
    res.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" }).end(bytes);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
const pagePort = /** @type {import("node:net").AddressInfo} */ (server.address()).port;

async function measure(mode) {
  const { session, driverPid, end } = await startSession(miniBrowser);
  try {
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await session("POST", "/url", { url: `http://127.0.0.1:${pagePort}/index.html?mode=${mode}` });
    await session("POST", "/timeouts", { script: 300_000 });
    const before = pssTree(driverPid);
    const result = await session("POST", "/execute/async", {
      script: "const [mode, mb, done] = arguments; window.runBench(mode, mb).then(done);",
      args: [mode, megabytes],
    });
    result.memoryGrowth = pssTree(driverPid) - before;
    return result;
  } finally {
    await end();
  }
}

try {
  const view = await measure("view");
  const block = await measure("text");
  const ms = (value) => `${value.toFixed(0).padStart(8)} ms`;
  const row = (label, pick) =>
    console.log(`${label.padEnd(26)}${ms(pick(view.first))}  ${ms(pick(view.second))}  ${ms(pick(block.first))}`);
  console.log(`body: ${view.megabytes.toFixed(1)} MB of indented JSON, window 1200 x 800`);
  console.log(
    `idle page's longest frame gap: ${view.idle.toFixed(0)} ms (pane page), ${block.idle.toFixed(0)} ms (block page)`,
  );
  console.log(`${"".padEnd(26)}pane, first  pane, next    one block of text`);
  row("longest frame gap", (r) => r.longestGap);
  row("hand-over (render)", (r) => r.handOver);
  row("first drawn screen", (r) => r.firstScreen);
  row("whole document in place", (r) => r.complete);
  console.log(
    `engine memory growth:     ${view.memoryGrowth.toFixed(0).padStart(8)} MB (both answers)  ${block.memoryGrowth.toFixed(0).padStart(5)} MB`,
  );
  const gapList = (r) => r.gaps.map(([at, length]) => `${length} at ${at}`).join(", ");
  console.log(`gaps over 34 ms (length at ms), first: ${gapList(view.first)}`);
  console.log(`gaps over 34 ms (length at ms), next:  ${gapList(view.second)}`);
  console.log(
    `stall ratio, first answer (pane / block): ${(view.first.longestGap / block.first.longestGap).toFixed(4)}`,
  );
} finally {
  server.close();
  removeScratch(out);
}
