// Typing in a URL box in the real engine under Xvfb, keystroke to next frame,
// side by side: a bare text input in WebKitGTK's MiniBrowser (the engine's
// own floor), the built program with its first project, and the program with
// a seeded workspace (50 history entries, 500 saved requests, 20
// environments) while a saved request picked from the open collection tree is
// edited, so that every keystroke also saves the request into its collection;
// and that last case once more with the theme's background blurs switched off,
// which shows what they cost each frame in this engine without a GPU.
// Keys come at a fast typist's pace (one every 60 ms) and then as a burst at
// WebDriver's own pace, which the engine queues faster than it draws even for
// the bare input. The page measures each key from its key event to the next
// frame (the first few keys, which pay for first runs, are not counted); the
// median, 95th percentile and worst are printed, and how often the
// program wrote its project list to local storage while it was typed into.
// Not a test: it prints figures.
//
//   node bench/page/keystroke.bench.mjs [keystrokes]   (QUORVELL_BIN)
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureDisplay, findElement, startSession } from "./engine.mjs";
import { seedWorkspace } from "./seed.mjs";

ensureDisplay();

const keystrokes = Number(process.argv[2] ?? 60);
const PACE_MS = 60;
// Keys typed first and not counted.
const WARM_KEYS = 5;
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");
const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// Each key event notes its time; the next frame after it closes the
// keystroke. Writes of the project list are counted as they happen.
const WATCH = `
  const w = (window.__keys = { frames: [], writes: 0 });
  document.addEventListener("keydown", () => {
    const start = performance.now();
    requestAnimationFrame((frame) => w.frames.push(frame - start));
  }, { capture: true });
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    if (key === "quorvell-projects") w.writes++;
    return setItem.call(this, key, value);
  };
`;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const text = "https://api.example.test/users/{{id}}/orders?from=2024&limit=50&sort=desc"
  .repeat(4)
  .slice(0, keystrokes + WARM_KEYS);

function figures(times) {
  const sorted = times.slice(WARM_KEYS).sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { count: sorted.length, median: at(0.5), p95: at(0.95), worst: sorted.at(-1) };
}

// Types `text` into the element twice, paced and then as a burst, and answers
// the figures of each and the writes counted during the paced typing.
async function typeInto(session, input) {
  const exec = (script) => session("POST", "/execute/sync", { script, args: [] });
  const collect = async () => {
    let keys = { frames: [] };
    for (let i = 0; i < 200 && keys.frames.length < text.length; i++) {
      keys = await exec("return window.__keys;");
      await pause(50);
    }
    return keys;
  };
  await session("POST", `/element/${input}/click`, {});
  await exec(WATCH);
  const actions = [...text].flatMap((key) => [
    { type: "keyDown", value: key },
    { type: "keyUp", value: key },
    { type: "pause", duration: PACE_MS },
  ]);
  await session("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  const paced = await collect();
  // The program stores after a pause in the changes; let it, then count.
  await pause(1000);
  const writes = (await exec("return window.__keys.writes;")) ?? 0;
  await exec("window.__keys.frames = [];");
  await session("POST", `/element/${input}/value`, { text });
  const burst = await collect();
  return { paced: figures(paced.frames), burst: figures(burst.frames), writes };
}

function scratchEnv() {
  const scratch = mkdtempSync(join(tmpdir(), "qv-bench-"));
  const env = {
    ...process.env,
    XDG_DATA_HOME: join(scratch, "data"),
    XDG_CACHE_HOME: join(scratch, "cache"),
    XDG_CONFIG_HOME: join(scratch, "config"),
  };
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
    await pause(1000);
    return await typeInto(session, await findElement(session, "#url"));
  } finally {
    await end();
    server.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

const NO_BLUR = `
  const style = document.createElement("style");
  style.textContent = "* { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }";
  document.head.appendChild(style);
`;

async function program(seeded, blur = true) {
  const { scratch, env } = scratchEnv();
  const { session, end } = await startSession(binary, [], env);
  const element = (css) => findElement(session, css);
  const click = async (css) => session("POST", `/element/${await element(css)}/click`, {});
  try {
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await element('[data-testid="home-project"]');
    if (seeded) await seedWorkspace(session);
    await click('[data-testid="home-project"]');
    if (seeded) {
      // The collection tree stays open beside the edited request.
      await click("nav button:has(svg.lucide-folder)");
      await click('[data-testid="request-row"]');
    }
    if (!blur) await session("POST", "/execute/sync", { script: NO_BLUR, args: [] });
    const url = await element('input[placeholder="URL..."]');
    // A user takes a moment before typing; the page's idle work (the code
    // editor's warm-up among it) is done by then.
    await pause(5000);
    return await typeInto(session, url);
  } finally {
    await end();
    rmSync(scratch, { recursive: true, force: true });
  }
}

const results = [await bareInput(), await program(false), await program(true), await program(true, false)];
const ms = (value) => `${value.toFixed(1).padStart(8)} ms`;
console.log(
  `${results[0].paced.count} keystrokes counted in a URL box (after ${WARM_KEYS} more), keystroke to next frame`,
);
console.log(`${"".padEnd(28)}   bare input   first project   seeded, saved request   same, blurs off`);
for (const mode of ["paced", "burst"]) {
  const label = mode === "paced" ? `a key every ${PACE_MS} ms` : "a burst";
  for (const key of ["median", "p95", "worst"]) {
    console.log(`${`${label}, ${key}`.padEnd(28)}${results.map((r) => ms(r[mode][key])).join("       ")}`);
  }
}
console.log(
  `${"project-list writes, paced".padEnd(28)}${"-".padStart(11)}${results
    .slice(1)
    .map((r) => String(r.writes).padStart(18))
    .join("")}`,
);
const seeded = results[2].paced;
console.log(
  `paced p95 ratio (seeded, saved request / bare input): ${(seeded.p95 / results[0].paced.p95).toFixed(2)}; ` +
    "budget: seeded p95 at most 16 ms, project-list writes far fewer than keystrokes",
);
