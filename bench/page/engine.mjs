// What the page benchmarks share: running under Xvfb, driving the real engine
// through WebKitWebDriver, and the memory of a process tree.
import { spawn, spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";

/** Runs this script again under Xvfb and a session bus when there is no display. */
export function ensureDisplay() {
  if (process.env.DISPLAY) return;
  const args = [
    "-a",
    "-s",
    "-screen 0 1600x1000x24",
    "dbus-run-session",
    "--",
    process.execPath,
    ...process.argv.slice(1),
  ];
  process.exit(spawnSync("xvfb-run", args, { stdio: "inherit" }).status ?? 1);
}

/** PSS in MiB summed over a process and all its descendants. */
export function pssTree(rootPid) {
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
  let total = 0;
  for (const todo = [rootPid]; todo.length > 0;) {
    const pid = todo.pop();
    todo.push(...(children.get(pid) ?? []));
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
 * driver puts "--automation" first). Answers the session's calls, the
 * driver's process id and a function that ends both.
 */
export async function startSession(binary, args = [], env = process.env) {
  const port = 20000 + Math.floor(Math.random() * 20000);
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], { stdio: "ignore", env });
  const base = `http://127.0.0.1:${port}`;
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
  for (let i = 0; i < 200; i++) {
    if (
      await fetch(`${base}/status`).then(
        (r) => r.ok,
        () => false,
      )
    )
      break;
    await new Promise((r) => setTimeout(r, 50));
  }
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
