// Wide collection lists in the real program under Xvfb. Opening the
// Collections panel over a stored list of many collections, side by side for
// several counts: the time from the press on the activity bar's Collections
// button to the end of the frame that shows the panel, and the memory of the
// program's processes then. Importing a collections file through the open
// dialog: the time from the Return that answers the dialog to the frame after
// the notice, for a file of 100,000 sibling folders (side by side at the top
// and inside one collection; neither fits local storage, so both are refused)
// and for one of 50,000 collections that fits, against the import of one
// collection (the dialog closing and the file read, which the page has no
// part in). Each case runs in a program of its own; a case that has not
// finished after the time limit is reported as such. Not a test: it prints
// figures.
//
//   node bench/page/wide_collections.bench.mjs [limit seconds] [open|import]   (QUORVELL_BIN)

import { execFileSync } from "node:child_process";
import { mkdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  descendants,
  ensureDisplay,
  findElement,
  pssTree,
  removeScratch,
  scratchFolders,
  startSession,
} from "./engine.mjs";

ensureDisplay();

const LIMIT_MS = Number(process.argv[2] ?? 300) * 1000;
const only = process.argv[3];
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const projectText = (collections) =>
  `[{"id":"p","name":"Wide","collections":${collections},"history":[],"environments":{"No Environment":{}},"activeEnv":"No Environment"}]`;
// About 90 bytes stored per collection, as a list made in the program holds them.
const storedCollection = (i) =>
  `{"id":"0.${String(i).padStart(9, "0")}","name":"Collection ${i}","requests":[],"folders":[],"isOpen":false}`;
const storedList = (count) =>
  projectText(`[${Array.from({ length: count }, (_, i) => storedCollection(i)).join(",")}]`);

// Files as a user might be handed them: names only, ids left to the import.
const bareFolders = (count) => Array.from({ length: count }, (_, i) => `{"name":"f${i}"}`).join(",");
const FILES = [
  // What an import costs at all: the dialog closing, the file read, the notice.
  { label: "one collection", text: () => `[${bareFolders(1)}]` },
  { label: "100,000 collections", text: () => `[${bareFolders(100_000)}]` },
  {
    label: "100,000 folders in one",
    text: () => `[{"name":"wide","isOpen":true,"folders":[${bareFolders(100_000)}]}]`,
  },
  {
    label: "50,000 collections",
    text: () => `[${Array.from({ length: 50_000 }, (_, i) => `{"id":"i${i}","name":"Collection ${i}"}`).join(",")}]`,
  },
];

// Presses the button and waits for the frame after the one the press caused.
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

// Notes the wall-clock time of the frame after the first notice that shows.
const WATCH_NOTICE = `
  window.__notice = null;
  const observer = new MutationObserver(() => {
    const status = document.querySelector('[role="status"]');
    if (!status || window.__notice) return;
    window.__notice = { pending: true, shown: performance.now() };
    requestAnimationFrame(() => setTimeout(() => {
      window.__notice = { ...window.__notice, at: Date.now(), frame: performance.now(), text: status.textContent };
    }, 0));
    observer.disconnect();
  });
  observer.observe(document.body, { childList: true, subtree: true });
`;

async function withProgram(stored, run) {
  const { path: scratch, env } = scratchFolders();
  const { session, driverPid, end } = await startSession(binary, [], env);
  const exec = (script, args = []) => session("POST", "/execute/sync", { script, args });
  try {
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await session("POST", "/timeouts", { script: LIMIT_MS + 10_000 });
    await findElement(session, '[data-testid="home-project"]');
    await exec(
      "window.__quorvellFlush?.(); localStorage.setItem('quorvell-projects', arguments[0]); location.reload();",
      [stored],
    );
    await pause(500);
    await session("POST", `/element/${await findElement(session, '[data-testid="home-project"]')}/click`, {});
    await findElement(session, "nav button:has(svg.lucide-folder)");
    await pause(1000);
    return await run({ session, exec, driverPid, scratch });
  } finally {
    // A page still busy would keep the session's end waiting: its processes
    // are ended first.
    if (hung) for (const pid of descendants(driverPid).slice(1)) process.kill(pid, "SIGKILL");
    hung = false;
    await end();
    await pause(500);
    try {
      removeScratch(scratch);
    } catch {
      // left in the temporary folder
    }
  }
}

// The driver's session calls wait for the page; a page that hangs is given up
// on after the limit.
let hung = false;
const withLimit = (promise) =>
  Promise.race([
    promise,
    pause(LIMIT_MS).then(() => {
      hung = true;
      return { ms: Infinity, timedOut: true };
    }),
  ]);

async function openPanel(count) {
  return withProgram(storedList(count), async ({ session, driverPid }) => {
    const opened = await withLimit(session("POST", "/execute/async", { script: OPEN, args: [] }));
    return { label: `open, ${count.toLocaleString("en")} collections`, ...opened, pss: pssTree(driverPid) };
  });
}

const visibleWindows = (pid) => {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" })
      .split("\n")
      .filter(Boolean);
  } catch {
    return [];
  }
};

function keys(window, ...args) {
  execFileSync("xdotool", ["windowfocus", "--sync", window]);
  execFileSync("xdotool", args);
}

async function importFile(file) {
  return withProgram(projectText("[]"), async ({ session, exec, driverPid, scratch }) => {
    const path = join(scratch, "import.json");
    mkdirSync(scratch, { recursive: true });
    writeFileSync(path, file.text());
    const bytes = statSync(path).size;
    await exec(`document.querySelector("nav button:has(svg.lucide-folder)").click();`);
    await session("POST", `/element/${await findElement(session, 'button[title="Manage Collections"]')}/click`, {});
    await exec(WATCH_NOTICE);
    const program = descendants(driverPid).find((pid) => visibleWindows(pid).length > 0);
    const before = new Set(visibleWindows(program));
    await exec(`[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Import").click();`);
    let dialog;
    for (let i = 0; i < 200 && !dialog; i++) {
      dialog = visibleWindows(program).find((w) => !before.has(w));
      if (!dialog) await pause(50);
    }
    if (!dialog) throw new Error("no file dialog opened");
    // Keys that reach the dialog before its location field is up are lost:
    // the answer is typed again while the dialog stays open, and the time
    // runs from the Return that closed it.
    let start = 0;
    for (let attempt = 0; attempt < 5 && visibleWindows(program).includes(dialog); attempt++) {
      await pause(500);
      try {
        keys(dialog, "key", "--clearmodifiers", "ctrl+l");
        keys(dialog, "key", "--clearmodifiers", "ctrl+a");
        keys(dialog, "type", "--clearmodifiers", "--delay", "5", path);
        await pause(300);
        start = Date.now();
        keys(dialog, "key", "--clearmodifiers", "Return");
      } catch {
        // the dialog closed meanwhile
      }
      for (let i = 0; i < 40 && visibleWindows(program).includes(dialog); i++) await pause(50);
    }
    if (visibleWindows(program).includes(dialog)) throw new Error("the file dialog never closed");
    let notice = null;
    while (Date.now() - start < LIMIT_MS) {
      const left = LIMIT_MS - (Date.now() - start);
      notice = await Promise.race([exec("return window.__notice;").catch(() => null), pause(left).then(() => null)]);
      if (notice?.at) break;
      await pause(50);
    }
    hung = !notice?.at;
    const result = notice?.at ? { ms: notice.at - start, text: notice.text } : { ms: Infinity, timedOut: true };
    return { label: `import, ${file.label} (${(bytes / 1e6).toFixed(1)} MB)`, ...result, pss: pssTree(driverPid) };
  });
}

const results = [];
for (const count of only === "import" ? [] : [100, 10_000, 50_000]) {
  results.push(await openPanel(count));
  if (process.env.DEBUG) console.log(results.at(-1));
}
for (const file of only === "open" ? [] : FILES) {
  results.push(await importFile(file));
  if (process.env.DEBUG) console.log(results.at(-1));
}

// The panel over a short list and the import of one collection: what
// opening and importing cost at all.
const openReference = results.find((r) => r.label === "open, 100 collections");
const importReference = results.find((r) => r.label.startsWith("import, one collection"));
console.log(`Wide collection lists (limit ${LIMIT_MS / 1000} s a case)`);
console.log(`${"case".padEnd(48)}${"ms".padStart(10)}${"x one".padStart(9)}${"PSS MiB".padStart(10)}  outcome`);
for (const r of results) {
  const ms = r.timedOut ? `>${LIMIT_MS}` : r.ms.toFixed(0);
  const reference = r.label.startsWith("open") ? openReference : importReference;
  const ratio = r.timedOut || !reference ? "-" : (r.ms / reference.ms).toFixed(1);
  const outcome = r.timedOut
    ? "not finished"
    : r.text
      ? r.text.replace(/\s+/g, " ").slice(0, 160)
      : `${r.rows} folder rows drawn`;
  console.log(
    `${r.label.padEnd(48)}${ms.padStart(10)}${ratio.padStart(9)}${r.pss.toFixed(0).padStart(10)}  ${outcome}`,
  );
}
console.log(
  'budget: opening and importing under 1,000 ms for anything that fits local storage, a refusal as fast ("x one": against 100 collections, or the import of one)',
);
