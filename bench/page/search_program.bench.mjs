// Searching a large answer through the whole program in the real engine:
// the built program, driven by WebKitWebDriver under Xvfb, sends a GET to a
// loopback server for a one-line JSON answer of 20, 50 and 100 MB, waits
// until the response pane holds all of it, formatted, opens the search with
// Ctrl+F in the response's editor, types a word and presses Enter: the first
// match (at 45 % of the answer), Enter again for the next one (at 90 %), and
// a word that is not there. The page measures itself from the press of
// Enter until the match is drawn selected (for a word that is not there,
// until the search is over): that time and the longest gap between two
// frames in it. The reference is the program before its search ran in
// slices (QUORVELL_REFERENCE_BIN, a build of the commit before), the editor's
// own search, in the same run, the cases taking turns.
// Not a test: it prints figures.
//
//   QUORVELL_REFERENCE_BIN=... node bench/page/search_program.bench.mjs [megabytes ...]   (QUORVELL_BIN)
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureDisplay, findElement, removeScratch, scratchFolders, startSession } from "./engine.mjs";
import { listingItem } from "./listing.mjs";

ensureDisplay();

const sizes = process.argv
  .slice(2)
  .map(Number)
  .filter((n) => n > 0);
if (sizes.length === 0) sizes.push(20, 50, 100);
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");
const reference = process.env.QUORVELL_REFERENCE_BIN;
if (!reference) throw new Error("QUORVELL_REFERENCE_BIN: the program before this change, as the reference");

// A typical API listing on one line; two items carry the word searched for.
function answerOf(megabytes) {
  const target = megabytes * 1024 * 1024;
  const items = [];
  const marks = [0.45, 0.9].map((share) => Math.floor(share * target));
  for (let i = 0, length = 0, mark = 0; length < target; i++) {
    const marked = mark < marks.length && length >= marks[mark];
    const item = JSON.stringify(listingItem(i, marked ? `needle ${++mark}` : null));
    items.push(item);
    length += item.length + 1;
  }
  return `{"items":[${items.join(",")}]}`;
}
const answers = new Map(sizes.map((mb) => [mb, answerOf(mb)]));
const server = createServer((req, res) => {
  res.writeHead(200, { "content-type": "application/json" }).end(answers.get(Number(req.url?.slice(1))) ?? "{}");
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
const base = `http://127.0.0.1:${/** @type {import("node:net").AddressInfo} */ (server.address()).port}/`;

// The page's own watch from the press of Enter: done once the match whose
// line holds `marker` is drawn selected, or, with no marker, once the search
// is over (the first frame after the press in which the panel is not busy).
const WATCH = `
  const [marker] = arguments;
  const w = (window.__search = { pressedAt: 0, doneAt: 0, longest: 0, done: false });
  const onKey = (e) => {
    if (e.key !== "Enter" || w.pressedAt) return;
    w.pressedAt = Math.min(performance.now(), e.timeStamp > 0 ? e.timeStamp : Infinity);
    document.removeEventListener("keydown", onKey, true);
  };
  document.addEventListener("keydown", onKey, true);
  const pane = () => document.querySelector('section[aria-label="Response"]');
  const over = () => {
    if (marker) {
      const selected = pane()?.querySelector(".cm-searchMatch-selected");
      return !!selected && selected.closest(".cm-line").textContent.includes(marker);
    }
    return !pane()?.querySelector(".cm-search")?.hasAttribute("aria-busy");
  };
  let last = performance.now();
  let frames = 0;
  const loop = (now) => {
    if (w.pressedAt && now > w.pressedAt) {
      w.longest = Math.max(w.longest, now - Math.max(last, w.pressedAt));
      if (over()) { w.doneAt = now; w.done = true; }
    }
    last = now;
    if (!w.done && ++frames < 200000) requestAnimationFrame(loop);
  };
  requestAnimationFrame(loop);
`;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ENTER = "\uE007";
const CONTROL = "\uE009";

async function run(program, megabytes) {
  const { path: scratch, env } = scratchFolders();
  const { session, end } = await startSession(program, [], env);
  const exec = (script, args = []) => session("POST", "/execute/sync", { script, args });
  const keys = (...actions) =>
    session("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] }).catch(() => {});
  const press = (key) => keys({ type: "keyDown", value: key }, { type: "keyUp", value: key });
  try {
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await session("POST", `/element/${await findElement(session, '[data-testid="home-project"]')}/click`, {});
    const url = await findElement(session, 'input[placeholder="URL..."]');
    await session("POST", `/element/${url}/value`, { text: `${base}${megabytes}` });
    await session("POST", `/element/${await findElement(session, '[data-testid="send-button"]')}/click`, {});
    // All of it in the editor: its height is many times what the head of
    // a long text takes, shown while the rest is built, and holds still
    // for two seconds.
    let height = -1;
    for (let i = 0, still = 0; i < 600 && still < 4; i++) {
      await pause(500);
      const now = await exec(
        "const s = document.querySelector('section[aria-label=\"Response\"] .cm-scroller'); return s && s.textContent.length > 0 ? s.scrollHeight : -1;",
      ).catch(() => -2);
      still = now > 500_000 && now === height ? still + 1 : 0;
      height = now;
    }
    await session(
      "POST",
      `/element/${await findElement(session, 'section[aria-label="Response"] .cm-content')}/click`,
      {},
    );
    await keys(
      { type: "keyDown", value: CONTROL },
      { type: "keyDown", value: "f" },
      { type: "keyUp", value: "f" },
      { type: "keyUp", value: CONTROL },
    );
    const field = await findElement(session, 'section[aria-label="Response"] .cm-search [main-field]');
    const step = async (marker) => {
      await pause(500);
      await exec(WATCH, [marker]);
      await press(ENTER);
      for (const limit = Date.now() + 120_000; Date.now() < limit;) {
        const watch = await exec("return window.__search;").catch(() => null);
        if (watch?.done) return { ms: watch.doneAt - watch.pressedAt, longest: watch.longest };
        await pause(100);
      }
      // Printed as a goal not met, and the run goes on.
      process.stderr.write(`no end of the search for ${marker ?? "a word not there"} in ${megabytes} MB\n`);
      return { ms: Infinity, longest: Infinity };
    };
    await session("POST", `/element/${field}/value`, { text: "needle" });
    const found = await step("needle 1");
    const next = await step("needle 2");
    await session("POST", `/element/${field}/clear`, {});
    await session("POST", `/element/${field}/value`, { text: "haystack" });
    const absent = await step(null);
    return { found, next, absent };
  } finally {
    await end();
    removeScratch(scratch);
  }
}

const results = [];
try {
  for (const megabytes of sizes) {
    const mine = await run(binary, megabytes);
    const theirs = await run(reference, megabytes);
    results.push({ megabytes, mine, theirs });
  }
} finally {
  server.close();
}

const goalMs = (megabytes) => (megabytes <= 20 ? 200 : 1000);
const ms = (value) => `${value.toFixed(0).padStart(6)} ms`;
let allMet = true;
console.log("time from Enter to the match drawn selected (not there: to the search's end), longest frame gap in it");
console.log(`${"answer  case".padEnd(22)}${"program".padStart(18)}   ${"reference".padStart(18)}   goal`);
for (const { megabytes, mine, theirs } of results) {
  for (const name of ["found", "next", "absent"]) {
    const a = mine[name];
    const b = theirs[name];
    const met = a.ms <= goalMs(megabytes) && a.longest <= 50;
    allMet &&= met;
    const label = { found: "found", next: "next", absent: "not found" }[name];
    console.log(
      `${`${megabytes} MB`.padEnd(8)}${label.padEnd(14)}${ms(a.ms)} ${ms(a.longest)}   ${ms(b.ms)} ${ms(b.longest)}   ` +
        `${met ? "met" : "NOT met"} (<= ${goalMs(megabytes)} ms, gap <= 50 ms)`,
    );
  }
}
console.log(
  `goals: match within 200 ms at 20 MB and 1 s up to 100 MB, no frame gap over 50 ms: ${allMet ? "met" : "NOT met"}`,
);
console.log(`load average: ${readFileSync("/proc/loadavg", "utf8").trim()}`);
