// Typing into a saved request while local storage is at its wall, in the real
// program under Xvfb: the longest frame gap in the pauses between bursts of
// keys, each pause long enough for the page to store its project list (and
// the longest gap with the keys' own frames, which storage has no part in). Side by side: a seeded list of about 4.5 MB with room to spare
// (every pause stores it), and the same list with storage filled to within a
// few bytes of it, so that the list stops fitting after the first keys and
// every later try is refused. A frame loop notes the longest time between two
// frames after the first burst; the tries of the list and how many storage
// refused are counted. Not a test: it prints figures.
//
//   node bench/page/storage_full.bench.mjs [bursts]   (QUORVELL_BIN)

import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureDisplay, findElement, removeScratch, scratchFolders, startSession } from "./engine.mjs";
import { seededProject } from "./seed.mjs";

ensureDisplay();

const bursts = Number(process.argv[2] ?? 8);
const KEYS_PER_BURST = 6;
const PACE_MS = 60;
const PAUSE_MS = 1500;
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// About 4.5 MB: each of the 500 saved requests carries a body of 9,000 characters.
function bigList() {
  const project = seededProject();
  for (const collection of project.collections)
    for (const request of collection.requests) request.body = "b".repeat(9000);
  // No history: with it, a full storage would only cut the history.
  project.history = [];
  return JSON.stringify([project]);
}

// Fills local storage to within `slack` bytes of its quota, found by halving.
const FILL = `
  const slack = arguments[0];
  const fits = (n) => { try { localStorage.setItem("bench-filler", "f".repeat(n)); return true; } catch { return false; } };
  let low = 0, high = 6 * 1024 * 1024;
  while (high - low > 1) { const middle = Math.floor((low + high) / 2); if (fits(middle)) low = middle; else high = middle; }
  localStorage.setItem("bench-filler", "f".repeat(Math.max(0, low - slack)));
  return low - slack;
`;

const WATCH = `
  const w = (window.__gaps = { longest: 0, paused: 0, tries: 0, refused: 0, counting: false, inPause: false, long: [], writes: [] });
  let last = performance.now();
  const frame = (now) => {
    if (w.counting) w.longest = Math.max(w.longest, now - last);
    if (w.counting && w.inPause) w.paused = Math.max(w.paused, now - last);
    if (w.counting && now - last > 50) w.long.push([Math.round(last), Math.round(now - last), w.inPause]);
    last = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    if (key !== "quorvell-projects") return setItem.call(this, key, value);
    w.tries++;
    if (w.counting) w.writes.push(Math.round(performance.now()));
    try {
      return setItem.call(this, key, value);
    } catch (error) {
      w.refused++;
      throw error;
    }
  };
`;

async function run(full) {
  const { path: scratch, env } = scratchFolders();
  const { session, end } = await startSession(binary, [], env);
  const exec = (script, args = []) => session("POST", "/execute/sync", { script, args });
  const element = (css) => findElement(session, css);
  const click = async (css) => session("POST", `/element/${await element(css)}/click`, {});
  try {
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await element('[data-testid="home-project"]');
    await exec(
      "window.__quorvellFlush?.(); localStorage.setItem('quorvell-projects', arguments[0]); location.reload();",
      [bigList()],
    );
    await pause(1000);
    await element('[data-testid="home-project"]');
    const filled = full ? await exec(FILL, [4]) : 0;
    await click('[data-testid="home-project"]');
    await click("nav button:has(svg.lucide-folder)");
    await click('[data-testid="request-row"]');
    const url = await element('input[placeholder="URL..."]');
    await pause(3000);
    await session("POST", `/element/${url}/click`, {});
    await exec(WATCH);
    const burst = [...Array(KEYS_PER_BURST)].flatMap(() => [
      { type: "keyDown", value: "x" },
      { type: "keyUp", value: "x" },
      { type: "pause", duration: PACE_MS },
    ]);
    for (let i = 0; i < bursts; i++) {
      await exec("window.__gaps.inPause = false;");
      await session("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: burst }] });
      // The frames of the last key are drawn by then.
      await pause(200);
      await exec("window.__gaps.inPause = true;");
      // The first burst and its pause fill the last bytes; the gaps count after it.
      await pause(PAUSE_MS - 200);
      if (i === 0) await exec("window.__gaps.counting = true; window.__gaps.tries = 0; window.__gaps.refused = 0;");
    }
    return { ...(await exec("return window.__gaps;")), filled };
  } finally {
    await end();
    removeScratch(scratch);
  }
}

const room = await run(false);
const full = await run(true);
console.log(
  `${bursts - 1} bursts of ${KEYS_PER_BURST} keys counted, each followed by a ${PAUSE_MS} ms pause, in a saved request of a 4.5 MB list`,
);
console.log(`${"".padEnd(34)}${"room to spare".padStart(16)}${"storage full".padStart(16)}`);
const row = (label, value) => console.log(`${label.padEnd(34)}${value(room).padStart(16)}${value(full).padStart(16)}`);
row("longest frame gap in the pauses", (r) => `${r.paused.toFixed(1)} ms`);
row("longest frame gap, keys included", (r) => `${r.longest.toFixed(1)} ms`);
console.log(
  `${"project-list tries (refused)".padEnd(34)}${`${room.tries} (${room.refused})`.padStart(16)}${`${full.tries} (${full.refused})`.padStart(16)}`,
);
if (process.env.BENCH_DETAIL)
  console.log(JSON.stringify({ room: [room.long, room.writes], full: [full.long, full.writes] }));
console.log(
  `budget: longest frame gap after a pause while storage is full at most 100 ms; ratio full / room ${(full.paused / room.paused).toFixed(2)}`,
);
