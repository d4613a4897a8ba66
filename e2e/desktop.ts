// Looks at and presses keys in the program's own windows under Xvfb.
import { execFileSync, spawn } from "node:child_process";
import { binary, ownProgramPid, typeInWindow } from "./page";

export function visibleWindows(pid: number): string[] {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)])
      .toString()
      .split("\n")
      .filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

// Waits, bounded, until the program shows `count` windows; answers them.
export async function waitForWindows(pid: number, count: number): Promise<string[]> {
  for (let i = 0; i < 200; i++) {
    const windows = visibleWindows(pid);
    if (windows.length === count) return windows;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`the program never showed ${count} windows`);
}

export function pressKeys(window: string, ...keys: string[]): void {
  execFileSync("xdotool", ["windowfocus", "--sync", window]);
  execFileSync("xdotool", ["key", "--clearmodifiers", ...keys]);
}

// Polls, bounded, until `check` answers something.
async function poll<T>(check: () => T | undefined, tries = 200): Promise<T | undefined> {
  for (let i = 0; i < tries; i++) {
    const value = check();
    if (value !== undefined) return value;
    await new Promise((r) => setTimeout(r, 50));
  }
  return undefined;
}

// Opens a system file dialog with `open` and answers it by typing into it;
// resolves once it has closed. Keys that reach the dialog before its
// location field is up are lost, so the answer is typed again (it replaces
// what was typed before) while the dialog stays open.
export async function withFileDialog(open: () => Promise<void>, ...keys: (string | { type: string })[]): Promise<void> {
  const pid = ownProgramPid();
  const before = new Set(visibleWindows(pid));
  await open();
  const dialog = await poll(() => visibleWindows(pid).find((w) => !before.has(w)));
  if (!dialog) throw new Error("no file dialog opened");
  for (let attempt = 0; attempt < 5; attempt++) {
    try {
      for (const key of keys) typeInWindow(dialog, key);
    } catch {
      // The dialog closed while the answer was typed again.
    }
    if (await poll(() => (visibleWindows(pid).includes(dialog) ? undefined : true), 40)) return;
  }
  throw new Error("the file dialog never closed");
}

export interface SecondStart {
  code: number | string | null;
  stderr: string;
  // The most windows it showed at once while it ran.
  windows: number;
}

// Starts the program once more, plainly, as the desktop does for a link or
// from the menu: in the test's environment, so with the running program's
// data folder and session bus. Waits, bounded (a hang, not slowness), until
// it ends.
export async function startAgain(args: string[]): Promise<SecondStart> {
  const child = spawn(binary, args, { stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk: Buffer) => (stderr += chunk.toString()));
  let windows = 0;
  const watch = setInterval(() => {
    if (child.pid !== undefined && child.exitCode === null)
      windows = Math.max(windows, visibleWindows(child.pid).length);
  }, 50);
  try {
    const code = await new Promise<number | string | null>((resolve, reject) => {
      const limit = setTimeout(() => {
        child.kill("SIGKILL");
        reject(new Error(`the second start of ${args.join(" ")} did not end`));
      }, 60_000);
      child.on("close", (exit, signal) => {
        clearTimeout(limit);
        resolve(exit ?? signal);
      });
    });
    return { code, stderr, windows };
  } finally {
    clearInterval(watch);
  }
}
