// Looks at and presses keys in the program's own windows under Xvfb.
import { execFileSync } from "node:child_process";

export function programPid(): number {
  // The newest program started by the driver.
  const out = execFileSync("pgrep", ["-n", "-f", "quorvell --automation"]).toString().trim();
  return Number(out);
}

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
