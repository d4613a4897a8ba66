// Typing in the URL box of the built program, in the real engine under Xvfb:
// with the first project as it starts, and side by side with a seeded
// workspace (50 history entries, 500 saved requests, 20 environments). The
// page measures each keystroke from its key event to the next frame; the
// median, 95th percentile and worst are printed. Not a test: it prints
// figures.
//
//   node bench/page/keystroke.bench.mjs [keystrokes]   (QUORVELL_BIN)
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureDisplay, findElement, startSession } from "./engine.mjs";

ensureDisplay();

const keystrokes = Number(process.argv[2] ?? 80);
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");

const row = (key, value) => ({ key, value, enabled: true });
function savedRequest(id, name, method) {
  return {
    id,
    name,
    method,
    url: `https://api.example.test/${name}?page={{page}}`,
    headers: [row("Content-Type", "application/json"), row("Accept", "*/*")],
    params: [row("page", "1")],
    body: '{\n  "name": "value"\n}',
    bodyType: "json",
    formData: [row("", "")],
    urlEncoded: [row("", "")],
    preRequestScript: "// Pre-request script\n",
    postResponseScript: "// Post-response script\n",
  };
}
function seededProject() {
  const methods = ["GET", "POST", "PUT", "PATCH", "DELETE"];
  const collections = [];
  for (let f = 0; f < 10; f++) {
    const requests = [];
    for (let r = 0; r < 50; r++) requests.push(savedRequest(`r${f}x${r}`, `resource-${f}-${r}`, methods[r % 5]));
    collections.push({ id: String(Math.random()), name: `Collection ${f}`, requests, folders: [], isOpen: f < 2 });
  }
  const history = [];
  for (let h = 0; h < 50; h++) {
    history.push({
      ...savedRequest(`h${h}`, `history-${h}`, methods[h % 5]),
      timestamp: 1_700_000_000_000 + h * 1000,
      response: { status: 200, body: JSON.stringify({ id: h, items: [1, 2, 3] }, null, 2), headers: { "content-type": "application/json" }, time: "12ms", size: "0.05 KB" },
    });
  }
  const environments = { "No Environment": {} };
  for (let e = 0; e < 19; e++) {
    const variables = {};
    for (let v = 0; v < 10; v++) variables[`VAR_${v}`] = `value-${e}-${v}`;
    environments[`Env ${e}`] = variables;
  }
  return { id: "default-project", name: "Seeded", collections, history, environments, activeEnv: "Env 0" };
}

// Each key event notes its time; the next frame after it closes the keystroke.
const WATCH = `
  const w = (window.__keys = []);
  document.addEventListener("keydown", (event) => {
    const start = performance.now();
    requestAnimationFrame((frame) => w.push(frame - start));
  }, { capture: true });
`;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function typeInUrlBox(seeded) {
  const scratch = mkdtempSync(join(tmpdir(), "qv-bench-"));
  const env = { ...process.env, XDG_DATA_HOME: join(scratch, "data"), XDG_CACHE_HOME: join(scratch, "cache"), XDG_CONFIG_HOME: join(scratch, "config") };
  const { session, end } = await startSession(binary, [], env);
  const element = (css) => findElement(session, css);
  try {
    await session("POST", "/window/rect", { width: 1200, height: 800 }).catch(() => {});
    await element('[data-testid="home-project"]');
    if (seeded) {
      await session("POST", "/execute/sync", {
        script: "localStorage.setItem('quorvell-projects', arguments[0]); location.reload();",
        args: [JSON.stringify([seededProject()])],
      });
      await pause(1000);
      const shown = await session("POST", "/execute/sync", {
        script: "return document.querySelector('[data-testid=\"home-project\"]').textContent;",
        args: [],
      });
      if (!shown.includes("Seeded")) throw new Error(`the seeded workspace did not load: ${shown}`);
    }
    await session("POST", `/element/${await element('[data-testid="home-project"]')}/click`, {});
    const url = await element('input[placeholder="URL..."]');
    await pause(3000);
    await session("POST", "/execute/sync", { script: WATCH, args: [] });
    const text = "https://api.example.test/users/{{id}}/orders?from=2024&limit=50&sort=desc".repeat(4).slice(0, keystrokes);
    await session("POST", `/element/${url}/value`, { text });
    let times = [];
    for (let i = 0; i < 200 && times.length < text.length; i++) {
      times = await session("POST", "/execute/sync", { script: "return window.__keys;", args: [] });
      await pause(50);
    }
    const sorted = [...times].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    return { count: sorted.length, median: at(0.5), p95: at(0.95), worst: sorted.at(-1) };
  } finally {
    await end();
    rmSync(scratch, { recursive: true, force: true });
  }
}

const empty = await typeInUrlBox(false);
const seeded = await typeInUrlBox(true);
const ms = (value) => `${value.toFixed(1).padStart(7)} ms`;
console.log(`${seeded.count} keystrokes in the URL box, keystroke to next frame`);
console.log(`${"".padEnd(12)}first project   seeded workspace (500 saved requests, 50 history entries, 20 environments)`);
for (const key of ["median", "p95", "worst"]) console.log(`${key.padEnd(12)}${ms(empty[key])}      ${ms(seeded[key])}`);
console.log(`p95 ratio (seeded / first project): ${(seeded.p95 / empty.p95).toFixed(2)}; budget: seeded p95 at most 16 ms`);
