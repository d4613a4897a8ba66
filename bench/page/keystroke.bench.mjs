// Typing in a URL box in the real engine under Xvfb, side by side: a bare
// text input in WebKitGTK's MiniBrowser (the engine's own floor), the built
// program with its first project, the program with a seeded workspace (50
// history entries, 500 saved requests, 20 environments) while a saved request
// picked from the open collection tree is edited, so that every keystroke
// also saves the request into its collection; that case once more with the
// theme's background blurs switched off, which shows what they cost each
// frame in this engine without a GPU; and the seeded case at ten times the
// workspace, and at eighteen times, the largest that local storage holds:
// there the project alone, without the further projects with history that
// the ten times case has, which would not fit beside it.
//
// The keys go through the X server (XTest), one at a time at a fast typist's
// pace: each key is sent once the last one's change is on the screen and at
// least 60 ms after the last key. Each key is measured the way the user sees
// it, from sending the key to the first changed pixel of the URL box on the
// X screen; then the same keys again, measured inside the page from the key
// event to the next frame (the first few keys, which pay for first runs, are
// not counted). Then the same text as a burst at WebDriver's own pace, which
// the engine queues faster than it draws even for the bare input, measured
// inside the page.
// The median, 95th percentile and worst are printed, and how often the
// program wrote its project list to local storage while it was typed into.
// Not a test: it prints figures.
//
// The machine is shared, and its load changes within minutes: the cases take
// turns, a round of each after the other, and the figures pool the rounds.
// A 95th percentile rests on the slowest few keys of each case, so the rounds
// hold enough keys (300 in all by default) that two runs give the same ratio
// to within a few hundredths.
//
//   node bench/page/keystroke.bench.mjs [keystrokes per round] [rounds]   (QUORVELL_BIN)
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  ensureDisplay,
  findElement,
  removeScratch,
  scratchFolders,
  screenRect,
  startSession,
  xkeysTool,
} from "./engine.mjs";
import { seededProject, seedWorkspace } from "./seed.mjs";

ensureDisplay();

const keystrokes = Number(process.argv[2] ?? 100);
const rounds = Number(process.argv[3] ?? 3);
const PACE_MS = 60;
// Keys typed first and not counted.
const WARM_KEYS = 5;
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");
const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const tools = mkdtempSync(join(tmpdir(), "qv-bench-tools-"));
const xkeys = xkeysTool(tools);

// Each key event notes its time; the next frame after it closes the
// keystroke.
const WATCH = `
  const w = (window.__keys = { frames: [] });
  document.addEventListener("keydown", () => {
    const start = performance.now();
    requestAnimationFrame((frame) => w.frames.push(frame - start));
  }, { capture: true });
`;
// Writes of the project list are counted as they happen.
const COUNT_WRITES = `
  window.__writes = 0;
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    if (key === "quorvell-projects") window.__writes++;
    return setItem.call(this, key, value);
  };
`;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const url = "https://api.example.test/users/{{id}}/orders?from=2024&limit=50&sort=desc";
const text = url.repeat(Math.ceil((keystrokes + WARM_KEYS) / url.length)).slice(0, keystrokes + WARM_KEYS);

// The keys of a round that count.
const counted = (times) => times.slice(WARM_KEYS);

function figures(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { count: sorted.length, median: at(0.5), p95: at(0.95), worst: sorted.at(-1) };
}

// Types `text` into the element at `css` three times: through the X server,
// measured on the screen alone (a frame callback at each key would make the
// engine draw more often than it does by itself); the same again, measured
// inside the page; then as a burst through WebDriver. Answers the figures of
// each and the writes counted while the keys came one at a time.
async function typeInto(session, css) {
  const exec = (script) => session("POST", "/execute/sync", { script, args: [] });
  const collect = async () => {
    let keys = { frames: [] };
    for (let i = 0; i < 200 && keys.frames.length < text.length; i++) {
      keys = await exec("return window.__keys;");
      await pause(50);
    }
    return keys;
  };
  const box = await screenRect(session, xkeys, css);
  // The window takes the keyboard and the box a click, as a user gives them;
  // on a busy machine the engine may take a while to see them.
  const isFocused = () => exec(`return document.activeElement === document.querySelector(${JSON.stringify(css)});`);
  let focused = false;
  for (let attempt = 0; attempt < 5 && !focused; attempt++) {
    xkeys("focus", box.x + 4, box.y + 4);
    xkeys("click", box.x + 4, box.y + 4);
    for (let wait = 0; wait < 10 && !focused; wait++) {
      await pause(100);
      focused = await isFocused();
    }
  }
  if (!focused) throw new Error("the URL box did not take the focus");
  await exec(COUNT_WRITES);
  const typed = xkeys("type", box.x, box.y, box.width, box.height, PACE_MS, text);
  const screen = typed
    .trim()
    .split("\n")
    .map((line) => (line === "timeout" ? Infinity : Number(line)));
  // The program stores after a pause in the changes; let it, then count.
  await pause(1000);
  const writes = (await exec("return window.__writes;")) ?? 0;
  await exec(WATCH);
  xkeys("type", box.x, box.y, box.width, box.height, PACE_MS, text);
  const paced = await collect();
  await pause(1000);
  await exec("window.__keys.frames = [];");
  const input = await findElement(session, css);
  await session("POST", `/element/${input}/value`, { text });
  const burst = await collect();
  return { screen: counted(screen), paced: counted(paced.frames), burst: counted(burst.frames), writes };
}

// Both sides alike: no blinking caret, whose own changes would count as a key's.
function scratchEnv() {
  const { path: scratch, env } = scratchFolders();
  mkdirSync(join(scratch, "config", "gtk-3.0"), { recursive: true });
  writeFileSync(join(scratch, "config", "gtk-3.0", "settings.ini"), "[Settings]\ngtk-cursor-blink = false\n");
  return { scratch, env };
}

async function bareInput() {
  const server = createServer((_req, res) =>
    res.writeHead(200, { "content-type": "text/html" }).end('<!doctype html><input id="url" style="width: 600px">'),
  );
  await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
  const { scratch, env } = scratchEnv();
  const { session, end } = await startSession(miniBrowser, [], env);
  try {
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await session("POST", "/url", {
      url: `http://127.0.0.1:${/** @type {import("node:net").AddressInfo} */ (server.address()).port}/`,
    });
    await findElement(session, "#url");
    await pause(1000);
    return await typeInto(session, "#url");
  } finally {
    await end();
    server.close();
    removeScratch(scratch);
  }
}

const NO_BLUR = `
  const style = document.createElement("style");
  style.textContent = "* { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }";
  document.head.appendChild(style);
`;

async function program({ scale = 0, blur = true, alone = false }) {
  const { scratch, env } = scratchEnv();
  const { session, end } = await startSession(binary, [], env);
  const element = (css) => findElement(session, css);
  const click = async (css) => session("POST", `/element/${await element(css)}/click`, {});
  try {
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await element('[data-testid="home-project"]');
    if (scale > 0) await seedWorkspace(session, alone ? [seededProject(scale)] : scale);
    await click('[data-testid="home-project"]');
    if (scale > 0) {
      // The collection tree stays open beside the edited request.
      await click("nav button:has(svg.lucide-folder)");
      await click('[data-testid="request-row"]');
    }
    if (!blur) await session("POST", "/execute/sync", { script: NO_BLUR, args: [] });
    await element('input[placeholder="URL..."]');
    // A user takes a moment before typing; the page's idle work (the code
    // editor's warm-up among it) is done by then.
    await pause(5000);
    return await typeInto(session, 'input[placeholder="URL..."]');
  } finally {
    await end();
    removeScratch(scratch);
  }
}

/** @type {[string, () => ReturnType<typeof program>][]} */
const cases = [
  ["bare input", bareInput],
  ["first project", () => program({})],
  ["seeded, saved request", () => program({ scale: 1 })],
  ["same, blurs off", () => program({ scale: 1, blur: false })],
  ["10x seeded", () => program({ scale: 10 })],
  ["18x seeded", () => program({ scale: 18, alone: true })],
];
const pooled = cases.map(() => ({ screen: [], paced: [], burst: [], writes: 0 }));
try {
  for (let round = 0; round < rounds; round++) {
    for (const [index, [, run]] of cases.entries()) {
      const got = await run();
      const pool = pooled[index];
      for (const mode of ["screen", "paced", "burst"]) pool[mode].push(...got[mode]);
      pool.writes += got.writes;
    }
  }
} finally {
  removeScratch(tools);
}
const results = pooled.map((pool) => ({
  screen: figures(pool.screen),
  paced: figures(pool.paced),
  burst: figures(pool.burst),
  writes: pool.writes,
}));

const width = Math.max(...cases.map(([name]) => name.length)) + 3;
const cell = (value) => `${Number.isFinite(value) ? value.toFixed(1) : "timeout"} ms`.padStart(width);
console.log(
  `${results[0].screen.count} keystrokes counted in a URL box, in ${rounds} rounds (after ${WARM_KEYS} more in each)`,
);
console.log(`${"".padEnd(36)}${cases.map(([name]) => name.padStart(width)).join("")}`);
const rows = [
  ["screen", `key to changed pixels, paced`],
  ["paced", `key to next frame, paced`],
  ["burst", "key to next frame, a burst"],
];
for (const [mode, label] of rows) {
  for (const key of ["median", "p95", "worst"]) {
    console.log(`${`${label}, ${key}`.padEnd(36)}${results.map((r) => cell(r[mode][key])).join("")}`);
  }
}
console.log(
  `${"project-list writes, paced".padEnd(36)}${"-".padStart(width)}${results
    .slice(1)
    .map((r) => String(r.writes).padStart(width))
    .join("")}`,
);
const GOAL = 1.2;
const ratio = (r) => r.screen.p95 / results[0].screen.p95;
const measured = [results[2], results[4], results[5]].map(ratio);
console.log(
  `key to changed pixels, p95 ratio to the bare input: seeded ${measured[0].toFixed(2)}, ` +
    `10x seeded ${measured[1].toFixed(2)}, 18x seeded ${measured[2].toFixed(2)}; goal: at most ${GOAL} each ` +
    `(${measured.every((r) => r <= GOAL) ? "met" : "not met"}), project-list writes far fewer than keystrokes`,
);
