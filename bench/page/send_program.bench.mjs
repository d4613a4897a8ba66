// What a send started from the page costs the page itself, beside the native
// round trip. The built program under Xvfb, driven by WebKitWebDriver, sends a
// GET to a loopback server again and again (a press of Send every half
// second, so the storing of the list after each falls between them): in its
// first project, and with the seeded workspace (50 history entries, 500 saved
// requests, 20 environments) and ten times that, the history open beside the
// request. Each answer differs, so each is drawn anew.
//
// The page notes, for each send, the press of Send, the call handed to the
// bridge, its reply, the answer in the page's document with the work that
// follows on the page's thread, and the next frame's own work (its style,
// layout and painting, from the frame's start until the thread is free).
// The page's own cost per send is the press to the drawn answer less the
// exchange alone. Two references, both in the same window and engine:
//   - the exchange alone: the same call made through the bridge from the
//     program's home screen, where the page has nothing else to do, half a
//     second apart as the sends are (calls made back to back are quicker:
//     the threads on the way are still awake);
//   - the engine's floor: the same call whose answer a bare element shows,
//     laid over the home screen at the response pane's place and size, the
//     laid-out text and a line with the status, time and size, measured as
//     the sends are. Its cost beyond the exchange is what any page pays here
//     to draw an answer; the program's page is compared with it.
// The page's clock counts whole milliseconds, so the figures are means over
// many sends. The machine is shared and its load changes within minutes, so
// the cases take turns, a round of each after the other, and the means pool
// the rounds.
// Not a test: it prints figures.
//
//   node bench/page/send_program.bench.mjs [sends per round] [rounds]   (QUORVELL_BIN)

import { createServer } from "node:http";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureDisplay, findElement, removeScratch, scratchFolders, startSession } from "./engine.mjs";
import { seedWorkspace } from "./seed.mjs";

ensureDisplay();

const sends = Number(process.argv[2] ?? 15);
const rounds = Number(process.argv[3] ?? 3);
// Sends not counted: the first ones pay for first runs (the code editor's).
const WARM_SENDS = 3;
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");

let answered = 0;
const server = createServer((_req, res) => {
  answered++;
  res
    .writeHead(200, { "content-type": "application/json" })
    .end(JSON.stringify({ answer: answered, items: [1, 2, 3], name: "quorvell" }));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
const url = `http://127.0.0.1:${/** @type {import("node:net").AddressInfo} */ (server.address()).port}/item`;

// A press of Send every half second.
const GAP_MS = 500;

// The exchange alone: the same call through the bridge on the home screen,
// where nothing else goes on in the page, paced as the sends are.
const EXCHANGE = `
  const [url, count, gap] = arguments;
  const done = arguments[arguments.length - 1];
  const args = { req: { method: "GET", url, headers: { Accept: "*/*" }, body: null } };
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  (async () => {
    const exchange = [];
    const shownTimes = [];
    for (let i = 0; i < count; i++) {
      await pause(gap);
      const started = performance.now();
      const reply = await window.__QUORVELL__.invoke("handle_api_request", args);
      exchange.push(performance.now() - started);
      shownTimes.push(parseInt(reply.time, 10));
    }
    done({ exchange, shownTimes });
  })().catch((e) => done({ failed: String(e) }));
`;

// What both measured scripts share: the clock, the pause, the end of the
// task at hand and the next frame's own work.
const TIMING = `
  const now = () => performance.now();
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const nextMessage = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(now());
    channel.port2.postMessage(0);
  });
  // The work of the next frame on the page's thread (its style, layout and
  // painting): from the frame's start until the thread is free, without the
  // wait for the frame.
  const frameWork = () => new Promise((resolve) => requestAnimationFrame((start) => {
    nextMessage().then((end) => resolve({ work: end - start, end }));
  }));
`;

// The engine's floor: the answer shown by a bare element over the home
// screen, where the response pane would be, with its status, time and size.
const FLOOR = `
  const [url, sends, warm, gap, rect] = arguments;
  const done = arguments[arguments.length - 1];
  ${TIMING}
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;z-index:2147483647;display:flex;flex-direction:column;overflow:hidden;" +
    "left:" + rect.x + "px;top:" + rect.y + "px;width:" + rect.width + "px;height:" + rect.height + "px;" +
    "background:#1e1e1e;color:#d4d4d4;font:13px monospace";
  const line = document.createElement("div");
  const text = document.createElement("pre");
  text.style.cssText = "margin:0;flex:1;overflow:hidden";
  box.append(line, text);
  document.body.append(box);
  const args = { req: { method: "GET", url, headers: { Accept: "*/*" }, body: null } };
  (async () => {
    const rows = [];
    for (let i = 0; i < sends + warm; i++) {
      await pause(gap);
      const press = now();
      const reply = await window.__QUORVELL__.invoke("handle_api_request", args);
      const reply_ = now();
      line.textContent = reply.status + "  " + reply.time + "  " + reply.size;
      text.textContent = JSON.stringify(JSON.parse(reply.body), null, 2);
      const free = await nextMessage();
      const frame = await frameWork();
      if (i >= warm) rows.push({ press, call: press, reply: reply_, free, frame: frame.work, drawn: frame.end });
    }
    box.remove();
    done({ rows });
  })().catch((e) => done({ failed: String(e) }));
`;

const MEASURE = `
  const [url, sends, warm, gap] = arguments;
  const done = arguments[arguments.length - 1];
  ${TIMING}
  const pane = document.querySelector('section[aria-label="Response"]');
  const button = document.querySelector('[data-testid="send-button"]');
  let marks = null;
  addEventListener("click", (event) => {
    if (marks && button.contains(event.target)) marks.press = now();
  }, { capture: true });
  addEventListener("quorvell:call", (event) => {
    if (!marks || typeof event.detail !== "string" || !event.detail.includes('"handle_api_request"')) return;
    marks.id = event.detail.slice(0, event.detail.indexOf(":") + 1);
    marks.call = now();
  }, { capture: true });
  addEventListener("quorvell:reply", (event) => {
    if (marks && marks.id && typeof event.detail === "string" && event.detail.startsWith(marks.id)) marks.reply = now();
  }, { capture: true });
  // Settles once the pane shows the answer numbered n.
  const shown = (n) => new Promise((resolve) => {
    const seen = () => pane.textContent.includes('"answer": ' + n + ",");
    const observer = new MutationObserver(() => {
      if (!seen()) return;
      observer.disconnect();
      resolve(now());
    });
    observer.observe(pane, { subtree: true, childList: true, characterData: true });
  });
  (async () => {
    const answer0 = await window.__QUORVELL__.invoke("handle_api_request", {
      req: { method: "GET", url, headers: {}, body: null },
    });
    let answer = JSON.parse(answer0.body).answer;
    const rows = [];
    for (let i = 0; i < sends + warm; i++) {
      await pause(gap);
      marks = {};
      const answerShown = shown(answer + 1);
      button.click();
      const inDocument = await answerShown;
      const free = await nextMessage();
      const frame = await frameWork();
      answer++;
      if (i >= warm) rows.push({ ...marks, inDocument, free, frame: frame.work, drawn: frame.end });
      marks = null;
    }
    done({ rows });
  })().catch((e) => done({ failed: String(e) }));
`;

const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;

async function program(scale) {
  const { path: scratch, env } = scratchFolders();
  const { session, end } = await startSession(binary, [], env);
  const element = (css) => findElement(session, css);
  const click = async (css) => session("POST", `/element/${await element(css)}/click`, {});
  try {
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await element('[data-testid="home-project"]');
    if (scale > 0) await seedWorkspace(session, scale);
    await session("POST", "/timeouts", { script: 300_000 });
    // After the warm-up calls the first sends would make.
    await session("POST", "/execute/async", { script: EXCHANGE, args: [url, WARM_SENDS, GAP_MS] });
    const alone = await session("POST", "/execute/async", { script: EXCHANGE, args: [url, sends * 2, GAP_MS] });
    if (alone.failed) throw new Error(alone.failed);
    await click('[data-testid="home-project"]');
    if (scale > 0) await click("nav button:has(svg.lucide-history)");
    const input = await element('input[placeholder="URL..."]');
    await session("POST", `/element/${input}/clear`, {});
    await session("POST", `/element/${input}/value`, { text: url });
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const rect = await session("POST", "/execute/sync", {
      script: `const r = document.querySelector('section[aria-label="Response"]').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };`,
      args: [],
    });
    const floor = await session("POST", "/execute/async", {
      script: FLOOR,
      args: [url, sends, WARM_SENDS, GAP_MS, rect],
    });
    if (floor.failed) throw new Error(floor.failed);
    const result = await session("POST", "/execute/async", { script: MEASURE, args: [url, sends, WARM_SENDS, GAP_MS] });
    if (result.failed) throw new Error(result.failed);
    const { rows } = result;
    if (rows.some((row) => row.press === undefined || row.call === undefined || row.reply === undefined))
      throw new Error("a send was not seen whole");
    return { ...alone, rows, floorRows: floor.rows };
  } finally {
    await end();
    removeScratch(scratch);
  }
}

/** @type {[string, number][]} */
const cases = [
  ["first project", 0],
  ["seeded, history open", 1],
  ["10x seeded, history open", 10],
];
/** @type {{ exchange: number[]; shownTimes: number[]; rows: Record<string, number>[]; floorRows: Record<string, number>[] }[]} */
const pooled = cases.map(() => ({ exchange: [], shownTimes: [], rows: [], floorRows: [] }));
try {
  for (let round = 0; round < rounds; round++) {
    for (const [index, [, scale]] of cases.entries()) {
      const got = await program(scale);
      for (const key of ["exchange", "shownTimes", "rows", "floorRows"]) pooled[index][key].push(...got[key]);
    }
  }
} finally {
  server.close();
}
// The press to the answer drawn, without the wait for the frame.
const drawWork = (rows) => mean(rows.map((row) => row.free - row.press + row.frame));
const results = pooled.map(({ exchange: alone, shownTimes, rows, floorRows }) => {
  const exchange = mean(alone);
  const work = drawWork(rows);
  const floor = drawWork(floorRows) - exchange;
  return {
    shown: mean(shownTimes),
    exchange,
    before: mean(rows.map((row) => row.call - row.press)),
    exchangeSeen: mean(rows.map((row) => row.reply - row.call)),
    after: mean(rows.map((row) => row.free - row.reply)),
    frame: mean(rows.map((row) => row.frame)),
    drawn: mean(rows.map((row) => row.drawn - row.press)),
    work,
    own: work - exchange,
    floor,
    beyondFloor: work - exchange - floor,
  };
});

const width = Math.max(...cases.map(([name]) => name.length)) + 3;
const cell = (value) => `${value.toFixed(2)} ms`.padStart(width);
console.log(
  `${sends * rounds} sends of a loopback GET from the page, in ${rounds} rounds (after ${WARM_SENDS} more in each), means per send`,
);
console.log(`${"".padEnd(54)}${cases.map(([name]) => name.padStart(width)).join("")}`);
const rows = [
  ["the program's shown time (send to the answer's head)", "shown"],
  ["exchange alone, the bridge call on the home screen", "exchange"],
  ["press of Send to the call handed to the bridge", "before"],
  ["the call to its reply, as the page saw it", "exchangeSeen"],
  ["the reply to the answer shown and the thread free", "after"],
  ["the next frame's own work", "frame"],
  ["press of Send to the drawn answer", "drawn"],
  ["the same without the wait for the frame", "work"],
  ["page's own cost: that less the exchange alone", "own"],
  ["the engine's floor: a bare element's, the same way", "floor"],
  ["the page's own cost beyond the floor", "beyondFloor"],
];
for (const [label, key] of rows) console.log(`${label.padEnd(54)}${results.map((r) => cell(r[key])).join("")}`);
console.log(
  `page's own cost, 10x / 1x seeded: ${(results[2].own / results[1].own).toFixed(2)}; ` +
    "goal: at most 2 ms beyond the exchange, not growing with the workspace",
);
console.log(
  `the floor beside the page's own cost: ${results.map((r) => (r.own / r.floor).toFixed(2)).join(" / ")} times`,
);
