// A 20 MB JSON answer through the whole program in the real engine: the
// built program driven by WebKitWebDriver under Xvfb sends a GET to a loopback
// server; the page measures itself from the press of Send until the first
// formatted screen of the answer (re-indented and highlighted in the response
// pane): the longest gap between two frames in that time (the main-thread
// stall) and the time itself; it also reports the longest gap in the two
// seconds after, while the editor builds the rest of the document, and the
// growth of the program's memory (PSS over its process tree). Two sends: the
// first answer of the page's life and a next one. Then it goes on sending the
// same request up to 50 answers, the history's cap, and prints the program's
// memory after 50 answers beside its memory after one, each a few seconds
// after its answer was shown, and the lowest in the ten seconds after that.
// With QUORVELL_BENCH_ATTRIBUTE=1 it also says what ran in each gap over
// 40 ms of the first two sends (longTasks.mjs), at a small cost in time.
// Not a test: it prints figures.
//
//   node bench/page/response_20mb_program.bench.mjs [megabytes] [sends]   (QUORVELL_BIN)
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureDisplay, findElement, pssTree, removeScratch, scratchFolders, startSession } from "./engine.mjs";
import { listingItem } from "./listing.mjs";
import { attribute, PROBE, TAKE } from "./longTasks.mjs";

ensureDisplay();

const megabytes = Number(process.argv[2] ?? 20);
const sends = Math.max(2, Number(process.argv[3] ?? 50));
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");
const attributing = process.env.QUORVELL_BENCH_ATTRIBUTE === "1";
// The goals: the longest frame gap up to the first screen and in the 2 s
// after, the first screen, the growth of memory.
const GAP_GOAL_MS = 50;
const FIRST_SCREEN_GOAL_MS = 1500;
const GROWTH_GOAL_MB = 300;
// Gaps from this length on are listed (and attributed).
const LISTED_GAP_MS = 40;

// A typical API listing on one line, numbered per request so that each
// answer is a new text.
function makeItems(targetLength) {
  const items = [];
  for (let i = 0, length = 0; length < targetLength; i++) {
    const item = JSON.stringify(listingItem(i));
    items.push(item);
    length += item.length + 1;
  }
  return items.join(",");
}
const items = makeItems(megabytes * 1024 * 1024);
let served = 0;
const server = createServer((_req, res) => {
  served++;
  res.writeHead(200, { "content-type": "application/json" }).end(`{"request":${served},"items":[${items}]}`);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
const url = `http://127.0.0.1:${/** @type {import("node:net").AddressInfo} */ (server.address()).port}/items`;

// The page's own watch: frames from the press of Send on, until the answer
// numbered `n` is drawn, formatted, in the response pane.
const WATCH = `
  const [n, tail] = arguments;
  const w = (window.__bench = { pressedAt: 0, shownAt: 0, firstScreen: 0, longest: 0, after: 0, gaps: [], done: false });
  document.addEventListener("mousedown", () => { if (!w.pressedAt) w.pressedAt = performance.now(); }, { capture: true, once: true });
  const shown = () => {
    const content = document.querySelector('section[aria-label="Response"] .cm-content');
    return !!content && content.querySelector(".cm-line span") !== null && content.textContent.includes('"request": ' + n + ',');
  };
  let last = performance.now();
  let frames = 0;
  const loop = (now) => {
    if (w.pressedAt) {
      const gap = now - Math.max(last, w.pressedAt);
      if (gap > ${LISTED_GAP_MS}) w.gaps.push([Math.round(Math.max(last, w.pressedAt) - w.pressedAt), Math.round(gap)]);
      if (!w.firstScreen) {
        w.longest = Math.max(w.longest, gap);
        if (w.shownAt) w.firstScreen = now - w.pressedAt;
        else if (shown()) w.shownAt = now;
      } else {
        w.after = Math.max(w.after, gap);
        if (now - w.pressedAt - w.firstScreen > tail) w.done = true;
      }
    }
    last = now;
    if (!w.done && ++frames < 100000) requestAnimationFrame(loop);
  };
  requestAnimationFrame(loop);
`;

const { path: scratch, env } = scratchFolders();
const { session, driverPid, end } = await startSession(binary, [], env);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const element = (css) => findElement(session, css);
const click = async (css) => session("POST", `/element/${await element(css)}/click`, {});

try {
  await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
  await click('[data-testid="home-project"]');
  await session("POST", `/element/${await element('input[placeholder="URL..."]')}/value`, { text: url });
  // A user takes a moment between opening the workspace and the first send.
  await pause(3000);

  // Sends once and waits until answer `n` is shown and its watch is done.
  // The tail is how long the watch goes on after the first screen.
  const send = async (n, tail = 2000) => {
    await session("POST", "/execute/sync", { script: WATCH, args: [n, tail] });
    if (attributing) await session("POST", "/execute/sync", { script: TAKE, args: [] });
    await click('[data-testid="send-button"]');
    for (let i = 0; i < 1200; i++) {
      // The engine may be too busy to answer a poll; the next one asks again.
      const watch = await session("POST", "/execute/sync", { script: "return window.__bench;", args: [] }).catch(
        (error) => (process.stderr.write(`answer ${n}: ${error.message}\n`), null),
      );
      if (watch?.done) return watch;
      await pause(100);
    }
    throw new Error(`answer ${n} was never shown`);
  };
  // Memory a while after an answer, once the page has settled, and the
  // lowest of one reading a second for ten seconds after that: the engine
  // frees its garbage when its collector comes round, so one reading tells
  // what is held from what is waiting to be collected only together with
  // the lowest.
  const SETTLE_MS = 3000;
  const LOWEST_READINGS = 10;
  const settled = async () => {
    await pause(SETTLE_MS);
    const at = pssTree(driverPid);
    let lowest = at;
    for (let i = 0; i < LOWEST_READINGS; i++) {
      await pause(1000);
      lowest = Math.min(lowest, pssTree(driverPid));
    }
    return { at, lowest };
  };

  if (attributing) await session("POST", "/execute/sync", { script: PROBE, args: [] });
  const results = [];
  let afterOne = { at: 0, lowest: 0 };
  for (const n of [1, 2]) {
    const before = pssTree(driverPid);
    const watch = await send(n);
    const taken = attributing ? await session("POST", "/execute/sync", { script: TAKE, args: [] }) : null;
    results.push({ ...watch, memoryGrowth: pssTree(driverPid) - before, taken });
    if (n === 1) afterOne = await settled();
    else await pause(2000);
  }
  const startedMore = performance.now();
  for (let n = 3; n <= sends; n++) await send(n, 0);
  const moreSeconds = (performance.now() - startedMore) / 1000;
  const afterAll = await settled();

  const ms = (value) => `${value.toFixed(0).padStart(8)} ms`;
  console.log(
    `answer: ${((items.length + 30) / 1024 / 1024).toFixed(1)} MB of JSON on one line, from 127.0.0.1; window 1200 x 800`,
  );
  console.log(`${"".padEnd(40)}first answer   next answer`);
  console.log(
    `${"longest stall, Send to first screen".padEnd(40)}${ms(results[0].longest)}   ${ms(results[1].longest)}`,
  );
  console.log(
    `${"first formatted screen after Send".padEnd(40)}${ms(results[0].firstScreen)}   ${ms(results[1].firstScreen)}`,
  );
  console.log(`${"longest stall in the 2 s after".padEnd(40)}${ms(results[0].after)}   ${ms(results[1].after)}`);
  console.log(
    `${"program memory growth".padEnd(40)}${results[0].memoryGrowth.toFixed(0).padStart(8)} MB   ${results[1].memoryGrowth.toFixed(0).padStart(8)} MB`,
  );
  for (const [index, result] of results.entries()) {
    const list = result.gaps.map(([at, length]) => `${length} at ${at}`).join(", ");
    console.log(
      `stalls over ${LISTED_GAP_MS} ms after Send (length at ms), ${index === 0 ? "first" : "next"}: ${list}`,
    );
    if (attributing)
      for (const line of attribute(result.gaps, result.taken, result.pressedAt, LISTED_GAP_MS)) console.log(line);
  }
  const verdict = (values, goal) => `${values.every((value) => value <= goal) ? "met" : "NOT met"}`;
  const longest = (key) => Math.max(...results.map((result) => result[key]));
  console.log(
    `goal: longest frame gap Send to first screen <= ${GAP_GOAL_MS} ms: ${longest("longest").toFixed(0)} ms, ` +
      verdict([longest("longest")], GAP_GOAL_MS),
  );
  console.log(
    `goal: longest frame gap in the 2 s after <= ${GAP_GOAL_MS} ms: ${longest("after").toFixed(0)} ms, ` +
      verdict([longest("after")], GAP_GOAL_MS),
  );
  console.log(
    `goal: first screen within ${FIRST_SCREEN_GOAL_MS} ms: ${longest("firstScreen").toFixed(0)} ms, ` +
      verdict([longest("firstScreen")], FIRST_SCREEN_GOAL_MS),
  );
  console.log(
    `goal: growth at most ${GROWTH_GOAL_MB} MB: ${longest("memoryGrowth").toFixed(0)} MB, ` +
      verdict([longest("memoryGrowth")], GROWTH_GOAL_MB),
  );
  const mb = (value) => `${value.toFixed(0)} MB`;
  console.log(
    `program memory ${SETTLE_MS / 1000} s after an answer: after 1 send ${mb(afterOne.at)}, ` +
      `after ${sends} sends ${mb(afterAll.at)} (+${mb(afterAll.at - afterOne.at)}; bound +400 MB at 50); ` +
      `sends 3 to ${sends} took ${moreSeconds.toFixed(0)} s`,
  );
  console.log(
    `lowest in the ${LOWEST_READINGS} s after that: after 1 send ${mb(afterOne.lowest)}, ` +
      `after ${sends} sends ${mb(afterAll.lowest)} (+${mb(afterAll.lowest - afterOne.lowest)})`,
  );
  console.log(`load average: ${readFileSync("/proc/loadavg", "utf8").trim()}`);
} finally {
  await end();
  server.close();
  removeScratch(scratch);
}
