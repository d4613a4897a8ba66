// A large HTML answer's preview through the whole program in the real
// engine: the built program driven by WebKitWebDriver under Xvfb sends a GET
// to a loopback server that answers with an HTML report of the size asked
// for (a table, one row per item), then the user picks the "Preview" view,
// and presses "Show preview" where the view asks first. The page measures
// itself from each press: the longest gap between two of its frames (the
// window's stall; the preview's frame has no frames of its own here, it is
// drawn in the page's process and thread), when the window moves freely
// again (the end of the last stall over 100 ms), and the growth of the
// program's memory (peak PSS over its process tree against before the press).
//
// The reference, in a fresh window of the same program, so that both paint
// the same way: the engine's floor, the same document in a bare sandboxed
// frame laid over the workspace at the response pane's place and size, the
// document fetched through the same native command. Not a test: it prints
// figures.
//
//   node bench/page/preview_program.bench.mjs [megabytes]   (QUORVELL_BIN)
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureDisplay, findElement, pssTree, removeScratch, scratchFolders, startSession } from "./engine.mjs";

ensureDisplay();

const megabytes = Number(process.argv[2] ?? 10);
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");

// A report as a service would render it: a styled table of items.
function makeReport(targetLength) {
  const head =
    "<!doctype html><html><head><meta charset=utf-8><title>Items</title>" +
    "<style>body{font:14px sans-serif}td{padding:2px 6px;border-bottom:1px solid #ddd}</style></head>" +
    "<body><h1>Items</h1><table>";
  const rows = [head];
  let length = head.length;
  for (let i = 0; length < targetLength; i++) {
    const row =
      `<tr><td>${100000 + i}</td><td>Item number ${i} with a short description</td>` +
      `<td>${(Math.round(i * 7.31) / 100).toFixed(2)}</td><td>user${i % 500}@example.test</td>` +
      `<td>${i % 3 === 0 ? "active" : "idle"}</td></tr>`;
    rows.push(row);
    length += row.length;
  }
  rows.push("</table></body></html>");
  return { html: rows.join(""), rows: rows.length - 2 };
}
const report = makeReport(megabytes * 1_000_000);
const server = createServer((_req, res) => {
  res.writeHead(200, { "content-type": "text/html; charset=utf-8" }).end(report.html);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
const url = `http://127.0.0.1:${/** @type {import("node:net").AddressInfo} */ (server.address()).port}/report`;

// The page's own watch, from the next press on (or from now, for the floor):
// every frame gap, until what is awaited is on screen and `tail` ms more have
// passed. Awaited is the preview's frame loaded, or the view asking first.
const WATCH = `
  const [tail, fromNow] = arguments;
  const w = (window.__bench = { pressedAt: fromNow ? performance.now() : 0, seen: "", seenAt: 0, longest: 0, freeAt: 0, gaps: [], done: false });
  if (!fromNow)
    document.addEventListener("mousedown", () => { if (!w.pressedAt) w.pressedAt = performance.now(); }, { capture: true, once: true });
  const see = (what) => { if (!w.seen) { w.seen = what; w.seenAt = performance.now(); } };
  const hook = (frame) => frame.addEventListener("load", () => see("frame"), { once: true });
  document.querySelectorAll("iframe").forEach(hook);
  const observer = new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.addedNodes) {
        if (!(node instanceof Element)) continue;
        if (node.tagName === "IFRAME") hook(node);
        node.querySelectorAll?.("iframe").forEach(hook);
        if (node.matches?.('[data-testid="show-preview"]') || node.querySelector?.('[data-testid="show-preview"]')) see("asks");
      }
  });
  observer.observe(document.body, { subtree: true, childList: true });
  let last = performance.now();
  const loop = (now) => {
    if (w.pressedAt) {
      const from = Math.max(last, w.pressedAt);
      const gap = now - from;
      w.longest = Math.max(w.longest, gap);
      if (gap > 50) w.gaps.push([Math.round(from - w.pressedAt), Math.round(gap)]);
      if (gap > 100) w.freeAt = now - w.pressedAt;
      if (w.seen && now - w.seenAt > tail) { w.done = true; observer.disconnect(); }
    }
    last = now;
    if (!w.done) requestAnimationFrame(loop);
  };
  requestAnimationFrame(loop);
`;

// The floor: the document, fetched through the native command, in a bare
// sandboxed frame laid over the response pane.
const FLOOR = `
  const [url, rect] = arguments;
  const done = arguments[arguments.length - 1];
  window.__QUORVELL__.invoke("handle_api_request", { req: { method: "GET", url, headers: {}, body: null } }).then((reply) => {
    const frame = document.createElement("iframe");
    frame.setAttribute("sandbox", "allow-scripts");
    frame.style.cssText = "position:fixed;z-index:2147483647;border:0;background:#fff;" +
      "left:" + rect.x + "px;top:" + rect.y + "px;width:" + rect.width + "px;height:" + rect.height + "px";
    done(reply.body.length);
    setTimeout(() => {
      window.__startWatch();
      frame.srcdoc = reply.body;
      document.body.append(frame);
    }, 500);
  }, (error) => done("failed: " + error));
`;

const SETTLE_MS = 3000;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function withProgram(run) {
  const { path: scratch, env } = scratchFolders();
  const { session, driverPid, end } = await startSession(binary, [], env);
  try {
    await session("POST", "/timeouts", { script: 600_000 });
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    const element = (css) => findElement(session, css);
    await session("POST", `/element/${await element('[data-testid="home-project"]')}/click`, {});
    await session("POST", `/element/${await element('input[placeholder="URL..."]')}/value`, { text: url });
    // A user takes a moment between opening the workspace and the first send.
    await pause(3000);
    return await run({ session, driverPid, element });
  } finally {
    await end();
    removeScratch(scratch);
  }
}

// Waits for the watch to end, noting the peak memory meanwhile, also while
// a poll waits for a page too busy to answer it.
async function watched(session, driverPid, before) {
  let peak = before;
  const sampler = setInterval(() => (peak = Math.max(peak, pssTree(driverPid))), 250);
  try {
    for (let i = 0; i < 6000; i++) {
      const watch = await session("POST", "/execute/sync", { script: "return window.__bench;", args: [] }).catch(
        () => null,
      );
      if (watch?.done) {
        await pause(SETTLE_MS);
        return { ...watch, growth: peak - before, settled: pssTree(driverPid) - before };
      }
      await pause(250);
    }
  } finally {
    clearInterval(sampler);
  }
  throw new Error("the preview was never shown");
}

const TAIL_MS = 2000;

async function program() {
  return withProgram(async ({ session, driverPid, element }) => {
    const click = async (css) => session("POST", `/element/${await element(css)}/click`, {});
    await click('[data-testid="send-button"]');
    await element('[data-testid="status-chip"]');
    await pause(3000);
    const steps = [];
    await session("POST", "/execute/sync", { script: WATCH, args: [TAIL_MS, false] });
    let before = pssTree(driverPid);
    await click('section[aria-label="Response"] [role="tab"]:nth-child(2)');
    steps.push(await watched(session, driverPid, before));
    if (steps[0].seen === "asks") {
      const label = await session("POST", "/execute/sync", {
        script: "return document.querySelector('[data-testid=\"show-preview\"]').textContent;",
        args: [],
      });
      await session("POST", "/execute/sync", { script: WATCH, args: [TAIL_MS, false] });
      before = pssTree(driverPid);
      await click('[data-testid="show-preview"]');
      steps.push({ ...(await watched(session, driverPid, before)), label });
    }
    return steps;
  });
}

async function floor() {
  return withProgram(async ({ session, driverPid }) => {
    const rect = await session("POST", "/execute/sync", {
      script: `const r = document.querySelector('section[aria-label="Response"]').getBoundingClientRect();
        return { x: r.x + 16, y: r.y + 60, width: r.width - 32, height: r.height - 76 };`,
      args: [],
    });
    await session("POST", "/execute/sync", {
      script: `window.__startWatch = () => { (function () { ${WATCH} })(${TAIL_MS}, true); };`,
      args: [],
    });
    const before = pssTree(driverPid);
    const length = await session("POST", "/execute/async", { script: FLOOR, args: [url, rect] });
    if (typeof length !== "number") throw new Error(String(length));
    return [await watched(session, driverPid, before)];
  });
}

try {
  const floorSteps = await floor();
  const programSteps = await program();
  const columns = [
    ["Preview chosen", programSteps[0]],
    ...(programSteps[1] ? [["then asked for", programSteps[1]]] : []),
    ["floor: bare frame", floorSteps[0]],
  ];
  const width = Math.max(...columns.map(([name]) => name.length)) + 3;
  const cell = (text) => String(text).padStart(width);
  const ms = (value) => cell(`${value.toFixed(0)} ms`);
  const mb = (value) => cell(`${value.toFixed(0)} MB`);
  console.log(
    `answer: ${(report.html.length / 1_000_000).toFixed(1)} MB of HTML, a table of ${report.rows} rows, ` +
      "from 127.0.0.1; window 1200 x 800",
  );
  console.log(`${"".padEnd(44)}${columns.map(([name]) => cell(name)).join("")}`);
  const row = (label, format) => console.log(`${label.padEnd(44)}${columns.map(([, step]) => format(step)).join("")}`);
  row("shown then", (step) => cell(step.seen === "asks" ? "asks first" : "the preview"));
  if (programSteps[1])
    console.log(`${"asked for by".padEnd(44)}${cell(`"${programSteps[1].label}"`).padStart(width * 2)}`);
  row("longest stall of the window", (step) => ms(step.longest));
  row("window moves freely again after", (step) => ms(step.freeAt));
  row("loaded, or asking, after the press", (step) => ms(step.seenAt - step.pressedAt));
  row("peak memory growth", (step) => mb(step.growth));
  row(`memory growth ${SETTLE_MS / 1000} s after`, (step) => mb(step.settled));
  for (const [name, step] of columns) {
    const list = step.gaps.map(([at, length]) => `${length} at ${at}`).join(", ");
    console.log(`stalls over 50 ms, ${name} (length at ms): ${list || "none"}`);
  }
  const unasked = programSteps[0];
  const met = unasked.longest <= 100;
  console.log(
    `goal: no stall over 100 ms that the user did not ask for: ${met ? "met" : "not met"} ` +
      `(${unasked.longest.toFixed(0)} ms on choosing Preview)`,
  );
  console.log(`load average: ${readFileSync("/proc/loadavg", "utf8").trim()}`);
} finally {
  server.close();
}
