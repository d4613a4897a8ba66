// Opening the Collections panel over a collection whose folders nest one
// inside the other, every level open, in the real program under Xvfb: the
// time from the press on the activity bar's Collections button to the end of
// the frame that shows the tree, for several depths side by side, against the
// same press over a collection of one folder. The deepest seeded list is
// nested past the depth the program imports (it shows only that many levels),
// as a list stored by an older build may be. Not a test: it prints figures.
//
//   node bench/page/deep_tree.bench.mjs [depth ...]   (QUORVELL_BIN)

import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureDisplay, findElement, removeScratch, scratchFolders, startSession } from "./engine.mjs";

ensureDisplay();

const depths = process.argv.length > 2 ? process.argv.slice(2).map(Number) : [100, 500, 1000, 4000];
const TRIES = 9;
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The stored text of one project whose collections are given as JSON text.
// Written by hand: Node's JSON.stringify recurses and runs out of stack well
// before 4,000 levels.
const projectText = (collections) =>
  `[{"id":"p","name":"Deep","collections":${collections},"history":[],"environments":{"No Environment":{}},"activeEnv":"No Environment"}]`;
const folderText = (level, inner) =>
  `{"id":"0.${level}","name":"level ${level}","isOpen":true,"folders":[${inner}],` +
  `"requests":[{"id":"r${level}","name":"request ${level}","method":"GET","url":"/level/${level}","bodyType":"json"}]}`;

// One collection with a folder in it, a folder in that, and so on, each
// holding one saved request and each open.
function nested(depth) {
  let text = "";
  for (let level = depth; level >= 1; level--) text = folderText(level, text);
  return projectText(`[${text}]`);
}

// As many open folders with a request each, side by side in one collection.
function sideBySide(count) {
  const folders = Array.from({ length: count }, (_, i) => folderText(i + 2, ""));
  return projectText(`[${folderText(1, folders.join(","))}]`);
}

// Presses the button and waits for the frame after the one the press
// caused, so layout and painting are counted too.
const OPEN = `
  const done = arguments[0];
  const button = document.querySelector("nav button:has(svg.lucide-folder)");
  const start = performance.now();
  button.click();
  const script = performance.now() - start;
  document.body.getBoundingClientRect();
  const layout = performance.now() - start - script;
  requestAnimationFrame(() => setTimeout(() => done({
    script, layout,
    ms: performance.now() - start,
    rows: document.querySelectorAll('[data-testid="tree-item"]').length,
  }), 0));
`;

async function measure(label, stored) {
  const { path: scratch, env } = scratchFolders();
  const { session, end } = await startSession(binary, [], env);
  const exec = (script, args = []) => session("POST", "/execute/sync", { script, args });
  try {
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await findElement(session, '[data-testid="home-project"]');
    await exec(
      "window.__quorvellFlush?.(); localStorage.setItem('quorvell-projects', arguments[0]); location.reload();",
      [stored],
    );
    await pause(500);
    await session("POST", `/element/${await findElement(session, '[data-testid="home-project"]')}/click`, {});
    await findElement(session, "nav button:has(svg.lucide-folder)");
    await pause(1000);
    const tries = [];
    let rows = 0;
    for (let i = 0; i < TRIES; i++) {
      const opened = await session("POST", "/execute/async", { script: OPEN, args: [] });
      tries.push(opened);
      if (process.env.DEBUG) console.log(label, opened);
      rows = opened.rows;
      await exec(`document.querySelector('[aria-label="Close side panel"]').click();`);
      await pause(300);
      const left = await exec(`return document.querySelectorAll('[data-testid="tree-item"]').length;`);
      if (left !== 0) throw new Error("the side panel did not close");
    }
    tries.sort((a, b) => a.ms - b.ms);
    const [best] = tries;
    return {
      label,
      rows,
      best: best.ms,
      median: tries[Math.floor(tries.length / 2)].ms,
      worst: tries.at(-1).ms,
      // Where the best try spent its time: drawing the page's elements, then the first layout.
      script: best.script,
      layout: best.layout,
    };
  } finally {
    await end();
    // The program may still be writing its caches while it exits.
    await pause(500);
    try {
      removeScratch(scratch);
    } catch {
      // left in the temporary folder
    }
  }
}

const results = [await measure("100 folders side by side", sideBySide(100))];
// The panel alone, and with a few rows, split what opening it costs from
// what each row adds.
results.push(await measure("no collection", projectText("[]")));
results.push(await measure("10 folders side by side", sideBySide(10)));
for (const depth of depths) results.push(await measure(`${depth} levels`, nested(depth)));
const reference = results[0];
console.log(
  `Opening the Collections panel, press to the end of the next frame (${TRIES} tries each; the best is least disturbed by a busy machine)`,
);
console.log(
  `${"case".padEnd(26)}folder rows drawn   best ms    median ms    worst ms    best / side by side    best: script ms  layout ms`,
);
for (const r of results) {
  const cells = [r.best, r.median, r.worst].map((ms, i) => ms.toFixed(1).padStart(i === 0 ? 11 : 13));
  const split = `${r.script.toFixed(1).padStart(19)}${r.layout.toFixed(1).padStart(11)}`;
  console.log(
    `${r.label.padEnd(26)}${String(r.rows).padStart(17)}${cells.join("")}${(r.best / reference.best).toFixed(2).padStart(23)}${split}`,
  );
}
console.log("budget: at most 100 ms at every depth that loads; depth itself should cost nothing (ratios near 1)");
