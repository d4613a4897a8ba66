// What the page benchmarks share: running under Xvfb, driving the real engine
// through WebKitWebDriver, keys and pixels through the X server, and the
// memory and processor time of a process tree.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { renderingEnv } from "../rendering.mjs";

/** A folder of a run's own, and an environment whose data, cache and config folders lie in it. */
export function scratchFolders(prefix = "qv-bench-") {
  const path = mkdtempSync(join(tmpdir(), prefix));
  const env = {
    ...process.env,
    XDG_DATA_HOME: join(path, "data"),
    XDG_CACHE_HOME: join(path, "cache"),
    XDG_CONFIG_HOME: join(path, "config"),
  };
  return { path, env };
}

/** Removes a scratch folder; the engine's processes may still write their caches there for a moment after a session ends. */
export function removeScratch(path) {
  rmSync(path, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

/** Runs this script again under Xvfb and a session bus when there is no display. */
export function ensureDisplay() {
  if (process.env.DISPLAY) return;
  const withDisplay = fileURLToPath(new URL("../../scripts/with-display.sh", import.meta.url));
  const args = [withDisplay, "dbus-run-session", "--", process.execPath, ...process.argv.slice(1)];
  process.exit(spawnSync("bash", args, { stdio: "inherit" }).status ?? 1);
}

/** A process and all its descendants. */
export function descendants(rootPid) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const parent = Number(readFileSync(`/proc/${name}/stat`, "utf8").split(") ")[1].split(" ")[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(name)]);
    } catch {
      // gone meanwhile
    }
  }
  const all = [];
  for (const todo = [rootPid]; todo.length > 0;) {
    const pid = todo.pop();
    all.push(pid);
    todo.push(...(children.get(pid) ?? []));
  }
  return all;
}

/** PSS in MiB summed over a process and all its descendants. */
export function pssTree(rootPid) {
  let total = 0;
  for (const pid of descendants(rootPid)) {
    try {
      total += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
  }
  return total / 1024;
}

/**
 * Starts WebKitWebDriver and one session of `binary` with `args` (the
 * driver puts "--automation" first), in `env` with the program's rendering
 * settings, so that an engine reference paints as the program does.
 * Answers the session's calls, the driver's process id and a function that
 * ends both.
 */
export async function startSession(binary, args = [], env = process.env) {
  const painting = renderingEnv(env);
  // A port another program holds makes the driver quit at once; another
  // port is tried then.
  let driver;
  let base = "";
  for (let attempt = 0; attempt < 5 && !base; attempt++) {
    const port = 20000 + Math.floor(Math.random() * 20000);
    const started = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      stdio: "ignore",
      env: painting,
    });
    let exited = false;
    started.on("exit", () => (exited = true));
    for (let i = 0; i < 200 && !exited; i++) {
      const ready = await fetch(`http://127.0.0.1:${port}/status`).then(
        (r) => r.ok,
        () => false,
      );
      if (ready && !exited) {
        driver = started;
        base = `http://127.0.0.1:${port}`;
        break;
      }
      await new Promise((r) => setTimeout(r, 50));
    }
    if (!base) started.kill();
  }
  if (!driver) throw new Error("WebKitWebDriver did not start");
  const call = async (method, path, body) => {
    const res = await fetch(`${base}${path}`, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${json.value?.message}`);
    return json.value;
  };
  const { sessionId } = await call("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] } } },
  });
  const session = (method, path, body) => call(method, `/session/${sessionId}${path}`, body);
  const end = async () => {
    await session("DELETE", "").catch(() => {});
    driver.kill();
  };
  return { session, driverPid: driver.pid, end };
}

/** The WebDriver id of the first element matching `css`, waiting for it a bounded while. */
export async function findElement(session, css) {
  for (let i = 0; i < 200; i++) {
    const found = await session("POST", "/elements", { using: "css selector", value: css });
    if (found.length > 0) return Object.values(found[0])[0];
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no element ${css}`);
}

/** Builds the XTest helper (xkeys.c) into `folder` and answers a function that runs it. */
export function xkeysTool(folder) {
  const binary = join(folder, "xkeys");
  const source = fileURLToPath(new URL("./xkeys.c", import.meta.url));
  execFileSync("cc", ["-O2", "-o", binary, source, "-lX11", "-lXtst"]);
  return (...args) => execFileSync(binary, args.map(String), { encoding: "utf8" });
}

/**
 * Where the element matching `css` lies on the X screen, in whole pixels:
 * the page notes a pointer move's screen and page coordinates, which gives
 * where its view lies in the window.
 */
export async function screenRect(session, xkeys, css) {
  const exec = (script, args = []) => session("POST", "/execute/sync", { script, args });
  const win = await session("GET", "/window/rect");
  await exec(
    "window.__viewAt = null; addEventListener('mousemove', (e) => { window.__viewAt = [e.screenX - e.clientX, e.screenY - e.clientY]; });",
  );
  let at = null;
  for (let i = 0; i < 20 && !at; i++) {
    xkeys("move", win.x + win.width / 2 + (i % 2), win.y + win.height / 2);
    await new Promise((resolve) => setTimeout(resolve, 50));
    at = await exec("return window.__viewAt;");
  }
  if (!at) throw new Error("the page saw no pointer move");
  const rect = await exec(
    "const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.x, r.y, r.width, r.height];",
    [css],
  );
  return {
    x: Math.round(rect[0] + at[0]),
    y: Math.round(rect[1] + at[1]),
    width: Math.floor(rect[2]),
    height: Math.floor(rect[3]),
  };
}

/** The processor time, in seconds, the processes have used so far. */
export function cpuSeconds(pids) {
  const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
  let ticks = 0;
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
      // utime and stime, the 14th and 15th fields of the line.
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone meanwhile
    }
  }
  return ticks / ticksPerSecond;
}
