// Drives the page of the real program the way a user does: finds elements by
// what they show, clicks them and types into them through WebDriver, so the
// engine sees real input events. Every wait is bounded and polls a condition.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { afterAll, afterEach, beforeAll } from "vitest";
import { startServer, type FixtureServer, type Route } from "./fixtures/server";
import { Driver, WebDriverError, type Session } from "./webdriver";

export const binary = process.env.QUORVELL_BIN!;

// Starts the driver for one test file with a data folder of that file's own,
// so what one file stores never meets another. Each file runs in a process
// of its own, and the driver hands its environment on to the program.
export async function startDriver(name: string): Promise<Driver> {
  const home = path.join(process.env.QUORVELL_E2E_SCRATCH!, `data-${name}`);
  fs.mkdirSync(home, { recursive: true });
  process.env.XDG_DATA_HOME = home;
  return Driver.start();
}

export interface Program {
  driver: Driver;
  page: Page;
  // A server on 127.0.0.1 for the program to call; it keeps what it was sent.
  server: FixtureServer;
}

export interface ProgramOptions {
  // Answers of the server besides the ones every test may use.
  routes?: Record<string, Route>;
  // The project to leave the home screen into once the page has drawn.
  project?: string;
}

// The program for the tests of one file. Before them it starts the server,
// a driver with the file's own data folder and the program, and hands them
// to `started`; after a failed test it keeps a picture of the window; after
// the last test it closes all of it, whatever part of the start failed.
export function setUpProgram(name: string, options: ProgramOptions, started: (program: Program) => void): void {
  const program: Partial<Program> = {};
  beforeAll(async () => {
    program.server = await startServer(options.routes);
    program.driver = await startDriver(name);
    program.page = await Page.open(program.driver);
    if (options.project !== undefined) await program.page.openProject(options.project);
    started(program as Program);
  });
  afterEach(async ({ task }) => {
    if (task.result?.state === "fail") {
      await program.page?.screenshot(`failed-${task.name.replace(/\W+/g, "-")}.png`).catch(() => {});
    }
  });
  afterAll(async () => {
    await program.page?.close();
    program.driver?.stop();
    await program.server?.close();
  });
}

// The newest program started with this file's data folder: other runs on the
// same machine (and the program of another file) have folders of their own.
export function ownProgramPid(): number {
  const marker = `XDG_DATA_HOME=${process.env.XDG_DATA_HOME}`;
  let listed: string[] = [];
  try {
    listed = execFileSync("pgrep", ["-f", `${binary} --automation`])
      .toString()
      .split("\n")
      .filter(Boolean);
  } catch {
    // pgrep exits 1 when nothing matches
  }
  const started = (pid: string) => Number(fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1]!.split(" ")[19]);
  const own = listed.filter((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").includes(marker);
    } catch {
      return false; // ended meanwhile
    }
  });
  if (own.length === 0) throw new Error(`no program runs with ${marker}`);
  return Number(own.sort((a, b) => started(a) - started(b)).at(-1));
}

// This file's program and the processes it started, or nothing when none runs.
function programTree(): number[] {
  let root: number;
  try {
    root = ownProgramPid();
  } catch {
    return [];
  }
  const tree = [root];
  for (let at = 0; at < tree.length; at++) {
    try {
      const children = execFileSync("pgrep", ["-P", String(tree[at])])
        .toString()
        .split("\n")
        .filter(Boolean);
      tree.push(...children.map(Number));
    } catch {
      // pgrep exits 1 when there are none
    }
  }
  return tree;
}

// Waits, bounded (a hang, not slowness), until none of `pids` runs.
async function gone(pids: number[], limitMs = 30_000): Promise<void> {
  const deadline = Date.now() + limitMs;
  const running = () => pids.filter((pid) => fs.existsSync(`/proc/${pid}`));
  while (running().length > 0) {
    if (Date.now() > deadline) throw new Error(`the program's processes ${running().join(", ")} did not end`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// An XPath string literal for any text, quotes included.
export function literal(text: string): string {
  if (!text.includes("'")) return `'${text}'`;
  if (!text.includes('"')) return `"${text}"`;
  return `concat(${text
    .split("'")
    .map((part) => `'${part}'`)
    .join(`, "'", `)})`;
}

// Elements whose own text, white space trimmed, is exactly `text`.
export const byText = (text: string, tag = "*") => `//${tag}[normalize-space(.)=${literal(text)}]`;
export const byTitle = (title: string, tag = "*") => `//${tag}[@title=${literal(title)}]`;
export const byPlaceholder = (text: string) => `//input[@placeholder=${literal(text)}]`;
export const byTestId = (id: string) => `//*[@data-testid=${literal(id)}]`;

// The name under which the driver hands out element references.
let elementKey = "element-6066-11e4-a5f6-4ab7a3d5c88a";

export class Page {
  constructor(
    readonly driver: Driver,
    public session: Session,
  ) {}

  // Starts the program and waits until its page has drawn its root view.
  static async open(driver: Driver, args: string[] = []): Promise<Page> {
    const page = new Page(driver, await driver.newSession(binary, args));
    await page.ready();
    return page;
  }

  private async ready() {
    await this.session.setScriptTimeout(30_000);
    await this.session.waitFor(
      "return document.readyState === 'complete' && document.getElementById('root')?.childElementCount > 0",
    );
  }

  // Closes the program and starts it again on the same data folder. The new
  // one starts only once the old one and the engine's processes it started
  // are gone: until then its storage process may still be writing to disk
  // what the page stored last, and the new one would read what was there
  // before.
  async restart(args: string[] = []): Promise<void> {
    const old = programTree();
    await this.session.delete();
    await gone(old);
    this.session = await this.driver.newSession(binary, args);
    await this.ready();
  }

  // Loads the page again in the same program, which reads local storage anew.
  async reload(): Promise<void> {
    await this.call("POST", "/refresh", {});
    await this.ready();
  }

  async close(): Promise<void> {
    await this.session.delete().catch(() => {});
  }

  call<T = unknown>(method: string, route: string, body?: unknown): Promise<T> {
    return this.driver.request<T>(method, `/session/${this.session.id}${route}`, body);
  }

  execute<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return this.session.execute<T>(script, args);
  }

  executeAsync<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return this.session.executeAsync<T>(script, args);
  }

  waitFor<T>(script: string, limitMs?: number): Promise<T> {
    return this.session.waitFor<T>(script, limitMs);
  }

  // The ids of the elements that match, without waiting.
  async all(xpath: string): Promise<string[]> {
    const found = await this.call<Record<string, string>[]>("POST", "/elements", { using: "xpath", value: xpath });
    return found.map((element) => {
      [elementKey] = Object.keys(element) as [string];
      return element[elementKey]!;
    });
  }

  // Waits, bounded (a hang, not slowness), for the first match drawn on screen.
  async find(xpath: string, limitMs = 30_000): Promise<string> {
    const deadline = Date.now() + limitMs;
    do {
      for (const id of await this.all(xpath)) {
        if (await this.call<boolean>("GET", `/element/${id}/displayed`).catch(() => false)) return id;
      }
      await new Promise((r) => setTimeout(r, 50));
    } while (Date.now() < deadline);
    throw new WebDriverError(`nothing shown matches ${xpath}`);
  }

  // Waits, bounded, until nothing shown matches.
  async gone(xpath: string, limitMs = 30_000): Promise<void> {
    const deadline = Date.now() + limitMs;
    for (let first = true; first || Date.now() < deadline; first = false) {
      const shown = await Promise.all(
        (await this.all(xpath)).map((id) => this.call<boolean>("GET", `/element/${id}/displayed`).catch(() => false)),
      );
      if (!shown.includes(true)) return;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new WebDriverError(`still shown: ${xpath}`);
  }

  // An element found before, as a script argument.
  element(id: string): Record<string, string> {
    return { [elementKey]: id };
  }

  // Something may lie over the element for a moment (a notice sliding in, an
  // overlay going away, a row drawn anew), so a click that lands elsewhere is
  // tried again, bounded.
  async click(xpath: string, limitMs = 30_000): Promise<void> {
    const deadline = Date.now() + limitMs;
    for (;;) {
      const id = await this.find(xpath);
      try {
        await this.call("POST", `/element/${id}/click`, {});
        return;
      } catch (error) {
        const passing =
          error instanceof WebDriverError && /click intercepted|not interactable|stale element/.test(error.message);
        if (!passing || Date.now() > deadline) throw error;
        await new Promise((r) => setTimeout(r, 100));
      }
    }
  }

  // Clicks into a field and types `text` key by key at its end.
  // Moves the mouse over the element, for what shows only under the pointer.
  async hover(xpath: string): Promise<void> {
    const id = await this.find(xpath);
    await this.pointer([{ type: "pointerMove", duration: 0, origin: this.element(id), x: 0, y: 0 }]);
  }

  // Presses the mouse on the element, moves it to (x, y) in the page and
  // lets go there.
  async drag(xpath: string, x: number, y: number): Promise<void> {
    const id = await this.find(xpath);
    await this.pointer([
      { type: "pointerMove", duration: 0, origin: this.element(id), x: 0, y: 0 },
      { type: "pointerDown", button: 0 },
      // The page starts following the mouse once the press has been drawn.
      { type: "pause", duration: 100 },
      { type: "pointerMove", duration: 100, origin: "viewport", x, y },
      { type: "pointerUp", button: 0 },
    ]);
  }

  private async pointer(actions: unknown[]): Promise<void> {
    await this.call("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }],
    });
    await this.call("DELETE", "/actions");
  }

  async type(xpath: string, text: string): Promise<void> {
    const id = await this.find(xpath);
    await this.call("POST", `/element/${id}/click`, {});
    await this.call("POST", `/element/${id}/value`, { text });
  }

  // Empties a field, then types `text` into it.
  async fill(xpath: string, text: string): Promise<void> {
    await this.call("POST", `/element/${await this.find(xpath)}/clear`, {});
    await this.type(xpath, text);
  }

  async text(xpath: string): Promise<string> {
    return this.call<string>("GET", `/element/${await this.find(xpath)}/text`);
  }

  async value(xpath: string): Promise<string> {
    return this.call<string>("GET", `/element/${await this.find(xpath)}/property/value`);
  }

  // Replaces the whole text of the code editor whose box holds `xpath`, as a
  // paste would: one insertion, so the editor's bracket helpers stay out of it.
  async setCode(xpath: string, text: string): Promise<void> {
    const id = await this.find(`${xpath}//*[contains(@class,'cm-content')]`);
    await this.call("POST", `/element/${id}/click`, {});
    const done = await this.execute<string>(
      `const [content, text] = arguments;
       content.focus();
       document.execCommand("selectAll");
       document.execCommand("insertText", false, text);
       return content.closest(".cm-editor") ? "ok" : "no editor";`,
      [this.element(id), text],
    );
    if (done !== "ok") throw new WebDriverError(`no code editor at ${xpath}`);
  }

  // Leaves the home screen into the project of that name.
  async openProject(name: string): Promise<void> {
    await this.click(`//*[@data-testid='home-project'][.//*[normalize-space(.)=${literal(name)}]]`);
    await this.find(byPlaceholder("URL..."));
  }

  // Waits until every image has loaded and every animation that ends has
  // ended, so a picture shows the layout at rest.
  async settled(): Promise<void> {
    await this.waitFor(`return [...document.images].every((i) => i.complete) && document.getAnimations().every(
      (a) => a.playState === "finished" || a.effect?.getTiming().iterations === Infinity);`);
  }

  async setWindowSize(width: number, height: number): Promise<void> {
    await this.call("POST", "/window/rect", { width, height });
    await this.waitFor(`return window.innerWidth === ${width}`);
  }

  // Saves a picture of the window into e2e/out/, or the folder that
  // QUORVELL_E2E_SHOTS names, and answers its path.
  async screenshot(name: string): Promise<string> {
    await this.settled();
    const png = await this.call<string>("GET", "/screenshot");
    const folder = process.env.QUORVELL_E2E_SHOTS || path.join(path.dirname(new URL(import.meta.url).pathname), "out");
    fs.mkdirSync(folder, { recursive: true });
    const file = path.join(folder, name);
    fs.writeFileSync(file, Buffer.from(png, "base64"));
    return file;
  }

  // The page's local storage as it stands, key by key.
  storage(): Promise<Record<string, string>> {
    // What the page still waits to store is stored first, as before a close.
    return this.execute("window.__quorvellFlush?.(); return Object.fromEntries(Object.entries(localStorage));");
  }
}

// Sends one key chord ("ctrl+a", "Return") or a whole text to a window of
// the program, as the keyboard would.
export function typeInWindow(window: string, what: string | { type: string }): void {
  execFileSync("xdotool", ["windowfocus", "--sync", window]);
  if (typeof what === "string") execFileSync("xdotool", ["key", "--clearmodifiers", what]);
  else execFileSync("xdotool", ["type", "--clearmodifiers", "--delay", "5", what.type]);
}
