// What one small send costs the screen, as a user sees it: the built program
// under Xvfb, its Send button clicked through the X server (XTest), pressed
// and released a moment later as a hand does, a GET to a loopback server
// whose answer differs each time. For each send: the click (the release,
// which the page acts on) to the first changed pixel of the response pane on
// the X screen and to its last change, the screens the window drew from the
// press until it stood still (bursts of drawing in the X server's damage
// reports, the frames that actually reach the screen), and the processor
// time of the program's whole process tree (the program, the engine's web
// and network processes) over that while. The press draws before the click:
// the toolkit draws the whole window again when the button goes down, on
// both sides, and the program shows the button pressed; the screens are
// counted with those and from the click on. Beside the screens, how much
// they drew: the share of the window each covered, summed over the send.
//
// The reference is a bare page in the same window, engine and rendering
// settings, made after the program's sends by taking the program's page
// down: a plain button where Send was, which makes the same call through the
// bridge and draws the same answer (the laid-out text and a line with its
// status, time and size) where the response pane was, clicked the same way.
// The cases: the first project, and the seeded workspace (50 history
// entries, 500 saved requests, 20 environments) with the history open beside
// the request, so that each send also adds a row to it. Every session ends
// with the bare page, and the figures pool the rounds; the ratios are also
// given as the median of each round's own.
//
// What moved on the page is listed too: the elements that ran a transition
// or an animation during the sends, and how often per send.
// Not a test: it prints figures.
//
//   node bench/page/send_repaint.bench.mjs [sends per round] [rounds]   (QUORVELL_BIN)
import { execFile, execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { promisify } from "node:util";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  cpuSeconds,
  descendants,
  ensureDisplay,
  findElement,
  removeScratch,
  scratchFolders,
  screenRect,
  startSession,
  xkeysTool,
} from "./engine.mjs";
import { seedWorkspace } from "./seed.mjs";

ensureDisplay();

const sends = Number(process.argv[2] ?? 10);
const rounds = Number(process.argv[3] ?? 3);
// Sends not counted: the first ones pay for first runs.
const WARM_SENDS = 2;
// The window counts as still once it has drawn nothing for this long; the
// longest transition on the page is shorter.
const QUIET_MS = 700;
// How long the button is held down.
const HOLD_MS = 80;
const MOST_MS = 10_000;
const GOAL_RATIO = 1.1;
const GOAL_SCREENS = 3;
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const tools = mkdtempSync(join(tmpdir(), "qv-bench-tools-"));
const xkeys = xkeysTool(tools);
const screensBinary = join(tools, "screens");
const screensSource = fileURLToPath(new URL("./screens.c", import.meta.url));
execFileSync("cc", ["-O2", "-o", screensBinary, screensSource, "-lX11", "-lXtst", "-lXdamage", "-lXfixes"]);
// Run aside: the loopback server answers in this same process meanwhile.
const run = promisify(execFile);
const screens = async (...args) => (await run(screensBinary, args.map(String), { encoding: "utf8" })).stdout;

let answered = 0;
const server = createServer((_req, res) => {
  answered++;
  res
    .writeHead(200, { "content-type": "application/json" })
    .end(JSON.stringify({ answer: answered, items: [1, 2, 3], name: "quorvell" }));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
const url = `http://127.0.0.1:${/** @type {import("node:net").AddressInfo} */ (server.address()).port}/item`;

// Notes every transition and animation that starts on the page.
const WATCH_MOTION = `
  const seen = (window.__motion = new Map());
  const describe = (el) => {
    if (!(el instanceof Element)) return String(el);
    const id = el.getAttribute("data-testid") ?? el.getAttribute("aria-label") ?? el.id;
    const classes = typeof el.className === "string" ? el.className.split(/\\s+/).slice(0, 4).join(".") : "";
    return el.tagName.toLowerCase() + (id ? "[" + id + "]" : "") + (classes ? "." + classes : "");
  };
  for (const type of ["transitionrun", "animationstart"]) {
    addEventListener(type, (event) => {
      const what = event.propertyName ? event.propertyName : "animation " + event.animationName;
      const key = what + " of " + describe(event.target);
      seen.set(key, (seen.get(key) ?? 0) + 1);
    }, { capture: true });
  }
`;

// Where an element lies in the page.
const PAGE_RECT = `
  const r = document.querySelector(arguments[0]).getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
`;

// Takes the program's page down and puts a bare one in its place: a button
// at the Send button's place and the answer where the response pane was.
const BARE_PAGE = `
  const [url, button, pane] = arguments;
  document.getElementById("root")?.remove();
  for (const sheet of document.querySelectorAll('style, link[rel="stylesheet"]')) sheet.remove();
  document.body.removeAttribute("class");
  document.body.style.cssText = "margin:0;background:#09090b;overflow:hidden";
  const place = (el, rect) => {
    el.style.position = "fixed";
    el.style.left = rect.x + "px";
    el.style.top = rect.y + "px";
    el.style.width = rect.width + "px";
    el.style.height = rect.height + "px";
  };
  const send = document.createElement("button");
  send.id = "bare-send";
  send.textContent = "Send";
  send.style.cssText = "border:0;padding:0;background:#2563eb;color:#fff;font:13px sans-serif";
  place(send, button);
  const box = document.createElement("div");
  box.id = "bare-pane";
  box.style.cssText = "display:flex;flex-direction:column;overflow:hidden;background:#18181b;color:#d4d4d4;font:13px monospace";
  place(box, pane);
  const line = document.createElement("div");
  const text = document.createElement("pre");
  text.style.cssText = "margin:0;flex:1;overflow:hidden";
  box.append(line, text);
  document.body.append(send, box);
  const args = { req: { method: "GET", url, headers: { Accept: "*/*" }, body: null } };
  send.addEventListener("click", async () => {
    const reply = await window.__QUORVELL__.invoke("handle_api_request", args);
    line.textContent = reply.status + "  " + reply.time + "  " + reply.size;
    text.textContent = JSON.stringify(JSON.parse(reply.body), null, 2);
  });
`;

const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Clicks the button at `button` `sends + WARM_SENDS` times, each once the
// window stood still, and answers the counted sends' figures. `shows(n)`
// tells whether the page shows the answer numbered n.
async function clickSends(programPids, button, region, shows) {
  const x = Math.round(button.x + button.width / 2);
  const y = Math.round(button.y + button.height / 2);
  const rows = [];
  for (let i = 0; i < sends + WARM_SENDS; i++) {
    await screens("settle", x, y, QUIET_MS, MOST_MS);
    const expected = answered + 1;
    const pids = programPids();
    const before = cpuSeconds(pids);
    const out = await screens(
      "click",
      x,
      y,
      HOLD_MS,
      region.x,
      region.y,
      region.width,
      region.height,
      QUIET_MS,
      MOST_MS,
    );
    const cpu = cpuSeconds(pids) - before;
    const [head, at] = out.trim().split("\n");
    const [first, last, drawn, until] = head.split(" ");
    if (first === "timeout") throw new Error("a send changed nothing in the response pane");
    if (!(await shows(expected))) throw new Error(`the answer ${expected} was not shown`);
    if (i < WARM_SENDS) continue;
    const drawnAt = at
      .replace(/^at ?/, "")
      .split(" ")
      .filter((item) => item !== "")
      .map((item) => item.split(":").map(Number));
    rows.push({
      first: Number(first),
      last: Number(last),
      screens: Number(drawn),
      // The screens drawn from the release on: the send's own, without the press's.
      sent: drawnAt.filter(([ms]) => ms >= 0).length,
      until: Number(until),
      cpu: cpu * 1000,
      // The windows' worth of pixels the screens drew over, together.
      area: drawnAt.reduce((sum, [, share]) => sum + share, 0),
      at: drawnAt.map(([ms, share]) => `${ms.toFixed(0)}${share < 0.999 ? ` (${share.toFixed(2)})` : ""}`).join(" "),
    });
  }
  return rows;
}

async function session(scale) {
  const { path: scratch, env } = scratchFolders();
  const { session: call, driverPid, end } = await startSession(binary, [], env);
  const element = (css) => findElement(call, css);
  const click = async (css) => call("POST", `/element/${await element(css)}/click`, {});
  const exec = (script, args = []) => call("POST", "/execute/sync", { script, args });
  const programPids = () => descendants(driverPid).filter((pid) => pid !== driverPid);
  const showsIn = (css) => (n) =>
    exec(`return document.querySelector(arguments[0]).textContent.includes('"answer": ' + arguments[1] + ",");`, [
      css,
      n,
    ]);
  try {
    await call("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await element('[data-testid="home-project"]');
    if (scale > 0) await seedWorkspace(call, scale);
    await click('[data-testid="home-project"]');
    if (scale > 0) await click("nav button:has(svg.lucide-history)");
    const input = await element('input[placeholder="URL..."]');
    await call("POST", `/element/${input}/clear`, {});
    await call("POST", `/element/${input}/value`, { text: url });
    // A user takes a moment before sending; the page's idle work is done by then.
    await pause(3000);
    const sendCss = '[data-testid="send-button"]';
    const paneCss = 'section[aria-label="Response"]';
    const button = await screenRect(call, xkeys, sendCss);
    const pane = await screenRect(call, xkeys, paneCss);
    await exec(WATCH_MOTION);
    const program = await clickSends(programPids, button, pane, showsIn(paneCss));
    const motion = await exec("return [...window.__motion];");
    await exec(BARE_PAGE, [url, await exec(PAGE_RECT, [sendCss]), await exec(PAGE_RECT, [paneCss])]);
    await pause(1000);
    const bareButton = await screenRect(call, xkeys, "#bare-send");
    const barePane = await screenRect(call, xkeys, "#bare-pane");
    const bare = await clickSends(programPids, bareButton, barePane, showsIn("#bare-pane"));
    return { program, bare, motion };
  } finally {
    await end();
    removeScratch(scratch);
  }
}

/** @type {[string, number][]} */
const cases = [
  ["first project", 0],
  ["seeded, history open", 1],
];
/** @type {{ program: any[]; bare: any[]; motion: Map<string, number>; ratios: number[] }[]} */
const pooled = cases.map(() => ({ program: [], bare: [], motion: new Map(), ratios: [] }));
try {
  for (let round = 0; round < rounds; round++) {
    for (const [index, [, scale]] of cases.entries()) {
      const got = await session(scale);
      const pool = pooled[index];
      pool.program.push(...got.program);
      pool.bare.push(...got.bare);
      pool.ratios.push(median(got.program.map((r) => r.first)) / median(got.bare.map((r) => r.first)));
      for (const [key, count] of got.motion) pool.motion.set(key, (pool.motion.get(key) ?? 0) + count);
    }
  }
} finally {
  server.close();
  removeScratch(tools);
}

const figures = (rows) => ({
  first: median(rows.map((r) => r.first)),
  last: median(rows.map((r) => r.last)),
  screens: mean(rows.map((r) => r.screens)),
  sent: mean(rows.map((r) => r.sent)),
  mostSent: Math.max(...rows.map((r) => r.sent)),
  area: mean(rows.map((r) => r.area)),
  until: median(rows.map((r) => r.until)),
  cpu: mean(rows.map((r) => r.cpu)),
});
/** @type {[string, ReturnType<typeof figures>][]} */
const columns = pooled.flatMap((pool, index) => [
  [cases[index][0], figures(pool.program)],
  ["bare page", figures(pool.bare)],
]);
const width = Math.max(...columns.map(([name]) => name.length)) + 3;
console.log(
  `${sends * rounds} small sends per case, clicked through the X server (held ${HOLD_MS} ms), ` +
    `in ${rounds} rounds (after ${WARM_SENDS} more in each)`,
);
console.log(`${"".padEnd(50)}${columns.map(([name]) => name.padStart(width)).join("")}`);
/** @type {[string, (f: ReturnType<typeof figures>) => string][]} */
const lines = [
  ["click to changed pixels, median", (f) => `${f.first.toFixed(1)} ms`],
  ["click to the pane's last change, median", (f) => `${f.last.toFixed(1)} ms`],
  ["screens drawn from the press on, mean", (f) => f.screens.toFixed(2)],
  ["screens drawn from the click on, mean", (f) => f.sent.toFixed(2)],
  ["screens drawn from the click on, most", (f) => String(f.mostSent)],
  ["windows' worth of pixels drawn, mean", (f) => f.area.toFixed(2)],
  ["click to the last screen, median", (f) => `${f.until.toFixed(0)} ms`],
  ["processor time of the process tree, mean", (f) => `${f.cpu.toFixed(0)} ms`],
];
for (const [label, show] of lines) {
  console.log(`${label.padEnd(50)}${columns.map(([, f]) => show(f).padStart(width)).join("")}`);
}
for (const [index, pool] of pooled.entries()) {
  console.log(
    `one send's screens, ms from the click (a share of the window where less), ${cases[index][0]}: ` +
      `${pool.program[0]?.at}; bare page: ${pool.bare[0]?.at}`,
  );
}
const counted = (sends + WARM_SENDS) * rounds;
for (const [index, pool] of pooled.entries()) {
  const moved = [...pool.motion].sort((a, b) => b[1] - a[1]);
  console.log(`transitions and animations per send, ${cases[index][0]}:${moved.length === 0 ? " none" : ""}`);
  for (const [what, count] of moved.slice(0, 12)) console.log(`  ${(count / counted).toFixed(2).padStart(6)}  ${what}`);
}
let met = true;
for (const [index, pool] of pooled.entries()) {
  const program = figures(pool.program);
  const bare = figures(pool.bare);
  const ratio = program.first / bare.first;
  met &&= ratio <= GOAL_RATIO && program.sent <= GOAL_SCREENS;
  console.log(
    `${cases[index][0]}: click to changed pixels ${ratio.toFixed(2)} times the bare page ` +
      `(median of the rounds' own ${median(pool.ratios).toFixed(2)}); ${program.sent.toFixed(2)} screens per send ` +
      `from the click on against ${bare.sent.toFixed(2)} (${program.screens.toFixed(2)} against ` +
      `${bare.screens.toFixed(2)} with the press's); processor time ${program.cpu.toFixed(0)} against ` +
      `${bare.cpu.toFixed(0)} ms, ${(program.cpu / bare.cpu).toFixed(2)} times`,
  );
}
console.log(
  `goal: click to changed pixels at most ${GOAL_RATIO} times the bare page, and at most ${GOAL_SCREENS} screens ` +
    `per send from the click on: ${met ? "met" : "not met"}`,
);
