// An idle window draws nothing. The built program under Xvfb, its window
// holding the keyboard focus as a user's window does, left alone: the
// processor time its whole process tree (the program, the engine's web and
// network processes) uses over a while, in cores. The reference is the home
// screen; then the seeded workspace (50 history entries, 500 saved requests,
// 20 environments) with "No response yet" shown, where a circle pulses: in
// the first seconds after a press in the window, once left alone longer than
// the page lets its animations run unwatched, once the window has lost the
// focus, and once it is unmapped (hidden). Last, the same workspace in a
// program started with the system's animations switched off
// (gtk-enable-animations, which the engine reports as reduced motion).
// Not a test: it prints figures.
//
//   node bench/page/idle_cpu.bench.mjs [seconds]   (QUORVELL_BIN)
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  cpuSeconds,
  descendants,
  ensureDisplay,
  findElement,
  removeScratch,
  startSession,
  xkeysTool,
} from "./engine.mjs";
import { seedWorkspace } from "./seed.mjs";

ensureDisplay();

const seconds = Number(process.argv[2] ?? 10);
// Time for what a change of screen sets going (warm-ups, first frames) to end.
const SETTLE_MS = 3000;
// How long the page lets its animations run with no input (ui/shell/stillMotion.ts).
const REST_AFTER_MS = 15_000;
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const scratch = mkdtempSync(join(tmpdir(), "qv-bench-"));
const xkeys = xkeysTool(scratch);

// A session of the program in a fresh data folder, its window at 1200 by 800
// and holding the focus, on the seeded workspace's home screen.
async function open(name, gtkSettings = "") {
  const config = join(scratch, `config-${name}`);
  mkdirSync(join(config, "gtk-3.0"), { recursive: true });
  writeFileSync(join(config, "gtk-3.0", "settings.ini"), `[Settings]\n${gtkSettings}`);
  const env = {
    ...process.env,
    XDG_DATA_HOME: join(scratch, `data-${name}`),
    XDG_CACHE_HOME: join(scratch, `cache-${name}`),
    XDG_CONFIG_HOME: config,
  };
  const started = await startSession(binary, [], env);
  const { session, driverPid } = started;
  const exec = (script) => session("POST", "/execute/sync", { script, args: [] });
  await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
  await findElement(session, '[data-testid="home-project"]');
  await seedWorkspace(session);
  const win = await session("GET", "/window/rect");
  const centre = [win.x + win.width / 2, win.y + win.height / 2];
  xkeys("focus", ...centre);
  await pause(500);
  if (!(await exec("return document.hasFocus();"))) throw new Error("the window did not take the focus");
  // Cores used by the program's processes (the driver's descendants) from now on.
  const cores = async () => {
    const program = () => descendants(driverPid).filter((pid) => pid !== driverPid);
    const before = cpuSeconds(program());
    const from = performance.now();
    await pause(seconds * 1000);
    return (cpuSeconds(program()) - before) / ((performance.now() - from) / 1000);
  };
  const openWorkspace = async () => {
    await session("POST", `/element/${await findElement(session, '[data-testid="home-project"]')}/click`, {});
    await findElement(session, 'section[aria-label="Response"]');
    if (!(await exec("return document.body.innerText.includes('No response yet');"))) {
      throw new Error("the workspace does not show that no response came yet");
    }
    return performance.now();
  };
  return { ...started, exec, centre, cores, openWorkspace };
}

/** @type {[string, number][]} */
const results = [];
const program = await open("default");
try {
  await pause(SETTLE_MS);
  results.push(["home screen, focused (reference)", await program.cores()]);

  const pressed = await program.openWorkspace();
  await pause(SETTLE_MS);
  results.push(["workspace, no response yet, just pressed", await program.cores()]);
  await pause(Math.max(0, pressed + REST_AFTER_MS + SETTLE_MS - performance.now()));
  results.push(["same, left alone", await program.cores()]);

  xkeys("unfocus");
  await pause(500);
  if (await program.exec("return document.hasFocus();")) throw new Error("the window kept the focus");
  results.push(["same, the window without focus", await program.cores()]);

  xkeys("focus", ...program.centre);
  const hiddenWindow = xkeys("hide", ...program.centre).trim();
  await pause(500);
  const hidden = await program.exec("return document.visibilityState;");
  results.push([`same, the window unmapped (page ${hidden})`, await program.cores()]);
  xkeys("show", hiddenWindow);
} finally {
  await program.end();
}

const still = await open("reduced", "gtk-enable-animations = false\n");
try {
  if (!(await still.exec("return matchMedia('(prefers-reduced-motion: reduce)').matches;"))) {
    throw new Error("the engine does not report reduced motion");
  }
  await still.openWorkspace();
  await pause(SETTLE_MS);
  results.push(["workspace, just pressed, reduced motion", await still.cores()]);
} finally {
  await still.end();
  removeScratch(scratch);
}

console.log(`processor time of the program's process tree while idle, over ${seconds} s each, in cores:`);
for (const [label, cores] of results) console.log(`  ${label.padEnd(48)}${cores.toFixed(3).padStart(8)}`);
const reference = results[0][1];
const figure = (index) => {
  const more = results[index][1] - reference;
  return `${results[index][1].toFixed(3)} (${more < 0 ? "" : "+"}${more.toFixed(3)})`;
};
console.log(
  `workspace against the home screen: just pressed ${figure(1)}, left alone ${figure(2)}; ` +
    "goal: an idle window at most 0.02 cores, as the home screen",
);
