// The update check and install in the real program, against the fake web
// service's update feed on loopback. The program must be the loopback test
// build (scripts/build-loopback.sh), whose update key is a throwaway one kept
// in its build folder's update-test-key/; the test installs the program under
// a prefix of its own (a program from elsewhere is copied into a folder of its
// own), so the update replaces that copy and never the build.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createFakeService, listen } from "../tools/fake-service/server.mjs";
import { signatureSetting, signingKey } from "../tools/fake-service/update-signing.mjs";
import { startServer, type FixtureServer } from "./fixtures/server";
import { binary, byText, literal, Page, startDriver } from "./page";
import { eventually } from "./service";
import type { Driver, Session } from "./webdriver";

const port = Number(process.env.QUORVELL_FAKE_SERVICE_PORT ?? "");
const base = `http://127.0.0.1:${port}`;
const keyDir = process.env.QUORVELL_UPDATE_KEY_DIR ?? path.join(path.dirname(binary ?? "."), "update-test-key");
const hasPort = Number.isInteger(port) && port > 0;

let driver: Driver;
let page: Page;
let service: ReturnType<typeof createFakeService>;
let packages: FixtureServer;
// What the package server hands out.
let packageBytes = Buffer.alloc(0);
let program: string;
// The program's process once it restarted itself, which no driver owns.
let restarted: number | undefined;
let original: Buffer;
// The installed extension, when the program was installed.
let extension: string | undefined;

// Whether a child of `pid` has `file` mapped.
function childMaps(pid: number, file: string): boolean {
  return fs.readdirSync("/proc").some((entry) => {
    try {
      const status = fs.readFileSync(`/proc/${entry}/status`, "utf8");
      return (
        new RegExp(`^PPid:\\s*${pid}$`, "m").test(status) &&
        fs.readFileSync(`/proc/${entry}/maps`, "utf8").includes(file)
      );
    } catch {
      return false;
    }
  });
}

async function control(route: string, body: unknown) {
  await fetch(`${base}${route}`, { method: "POST", body: JSON.stringify(body) });
}

// A manifest offering version 0.2.0 whose package is `packageBytes`, signed
// over `signed`.
async function offer(signed: Buffer) {
  const manifest = {
    version: "0.2.0",
    notes: "A faster start",
    pub_date: "2026-01-01T00:00:00Z",
    platforms: {
      "linux-x86_64": { url: `${packages.origin}/package`, signature: signatureSetting(signingKey(keyDir), signed) },
    },
  };
  await control("/__script", { route: "updates", reply: { status: 200, json: manifest } });
}

// The update checks the fake service has seen. A manual check is counted
// too, so the tests reset what it saw after each of theirs.
const received = async () =>
  ((await (await fetch(`${base}/__received`)).json()) as { updates: { url: string }[] }).updates;

// Whether a file under `folder` holds `text` in UTF-8 or UTF-16, as the
// engine's storage database keeps it.
function storedOnDisk(folder: string, text: string): boolean {
  const forms = [Buffer.from(text, "utf8"), Buffer.from(text, "utf16le")];
  const files = fs.readdirSync(folder, { recursive: true, withFileTypes: true }).filter((entry) => entry.isFile());
  return files.some((entry) => {
    const bytes = fs.readFileSync(path.join(entry.parentPath, entry.name));
    return forms.some((form) => bytes.includes(form));
  });
}

const notice = (title: string) => `//*[@role='status'][.//*[normalize-space(.)=${literal(title)}]]`;

// The copy's process, found by its file and this file's data folder.
function programPid(): number {
  const marker = `XDG_DATA_HOME=${process.env.XDG_DATA_HOME}`;
  let listed: string[] = [];
  try {
    listed = execFileSync("pgrep", ["-f", `${program} --automation`])
      .toString()
      .split("\n")
      .filter(Boolean);
  } catch {
    // pgrep exits 1 when nothing matches
  }
  const own = listed.filter((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").includes(marker);
    } catch {
      return false;
    }
  });
  if (own.length !== 1) throw new Error(`expected one program with ${marker}, found ${own.length}`);
  return Number(own[0]);
}

async function untilDrawn(by: Driver, session: Session): Promise<Page> {
  const opened = new Page(by, session);
  await session.setScriptTimeout(30_000);
  await opened.waitFor(
    "return document.readyState === 'complete' && document.getElementById('root')?.childElementCount > 0",
  );
  return opened;
}

// Opens the settings screen at its about card and presses the button once
// the pane has stopped scrolling there.
async function checkForUpdates() {
  // From the home screen, or from the workspace's activity bar.
  const fromHome = (await page.all(byText("Settings", "button"))).length > 0;
  await page.click(fromHome ? byText("Settings", "button") : "//nav//button[.//*[contains(@class,'lucide-settings')]]");
  await page.click(byText("About & Updates", "button"));
  await page.waitFor(`const pane = document.querySelector('[data-testid="settings-pane"]');
    const last = pane.dataset.e2eLastTop;
    pane.dataset.e2eLastTop = String(pane.scrollTop);
    return pane.scrollTop > 0 && last === String(pane.scrollTop);`);
  await page.click(byText("Check for Updates", "button"));
}

describe.skipIf(!hasPort)("updates from the fake service's feed", () => {
  beforeAll(async () => {
    // With the service's port given, a missing key is a broken set-up, not a reason to skip.
    if (!fs.existsSync(path.join(keyDir, "update-key.json"))) {
      throw new Error(`no update key in ${keyDir}: run the loopback build (scripts/build-loopback.sh)`);
    }
    service = createFakeService();
    await listen(service, port);
    packages = await startServer({
      "/package": (_req, res) => {
        res
          .writeHead(200, { "content-type": "application/octet-stream", "content-length": packageBytes.length })
          .end(packageBytes);
      },
    });
    const folder = fs.mkdtempSync(path.join(process.env.QUORVELL_E2E_SCRATCH!, "program-"));
    if (fs.existsSync(path.join(path.dirname(binary), "cmake_install.cmake"))) {
      execFileSync("cmake", ["--install", path.dirname(binary), "--prefix", folder], { stdio: "ignore" });
      program = path.join(folder, "bin", "quorvell");
      extension = fs
        .readdirSync(folder, { recursive: true, encoding: "utf8" })
        .map((entry) => path.join(folder, entry))
        .find((entry) => entry.endsWith("libquorvell_web_process.so"));
      if (!extension) throw new Error(`the install under ${folder} holds no web process extension`);
    } else {
      program = path.join(folder, "quorvell");
      fs.copyFileSync(binary, program);
      fs.chmodSync(program, 0o755);
    }
    original = fs.readFileSync(program);
    // The new version is the same program with bytes after its end, which
    // the loader ignores and the test can recognise.
    packageBytes = Buffer.concat([original, Buffer.from("\nquorvell-update-e2e\n")]);
    driver = await startDriver("update");
    page = await untilDrawn(driver, await driver.newSession(program));
    // The check at start found no update and showed nothing; the feed is
    // scripted only after it, so it offers nothing by itself.
    const seen = await eventually(received, (checks) => checks.length === 1, "the check at start");
    expect(seen[0]!.url).toBe("/api/updates/linux/0.1.0");
    expect(await page.all(notice("Update Available: 0.2.0"))).toEqual([]);
  });

  afterEach(async ({ task }) => {
    if (task.result?.state === "fail")
      await page?.screenshot(`failed-${task.name.replace(/\W+/g, "-")}.png`).catch(() => {});
  });

  afterAll(async () => {
    await page?.close();
    if (restarted !== undefined) {
      try {
        if (fs.readlinkSync(`/proc/${restarted}/exe`) === program) process.kill(restarted);
      } catch {
        // already ended
      }
    }
    driver?.stop();
    await packages?.close();
    // A set-up that failed before the service started has none to close.
    if (service) await new Promise((r) => service.close(r));
  });

  it("a package with a bad signature fails to install and the program keeps running", async () => {
    await offer(Buffer.from("not the package"));
    await checkForUpdates();
    await page.find(notice("Update found: 0.2.0"));
    await page.screenshot("update-found.png");
    await page.click(`${notice("Update found: 0.2.0")}//button[normalize-space(.)='Install & Restart']`);
    await page.find(notice("Installation Failed"));
    await page.screenshot("update-failed.png");
    expect(await page.all("//button[normalize-space(.)='Install & Restart']")).toEqual([]);
    await page.find(byText("Download Manually", "button"));
    expect(packages.hits("/package")).toHaveLength(1);
    expect(fs.readFileSync(program).equals(original)).toBe(true);
    expect(await page.execute("return 1 + 1")).toBe(2);
    await page.click("//button[@aria-label='Close settings']");
  });

  it("a signed package replaces the program, which starts again with what the page stored written", async () => {
    await control("/__reset", {});
    await offer(packageBytes);
    const pid = programPid();
    restarted = pid;
    await page.execute("localStorage.setItem('e2e-before-update', 'kept');");
    await checkForUpdates();
    await page.click(`${notice("Update found: 0.2.0")}//button[normalize-space(.)='Install & Restart']`);

    await eventually(
      () => fs.readFileSync(program).equals(packageBytes),
      (same) => same,
      "the program file is replaced",
    );
    // The restart runs the new file in the program's process.
    await eventually(
      () => {
        try {
          return fs.statSync(`/proc/${pid}/exe`).ino === fs.statSync(program).ino;
        } catch {
          return false;
        }
      },
      (running) => running,
      "the new program runs",
    );
    // The new program's page is up: its start-up runs the update check again.
    await eventually(
      async () => (await received()).length,
      (count) => count === 2,
      "the restarted page checks again",
    );
    // What the page stored just before the restart was written to the
    // engine's storage as the window closed.
    expect(storedOnDisk(path.join(process.env.XDG_DATA_HOME!, "quorvell"), "e2e-before-update")).toBe(true);
    expect(programPid()).toBe(pid);
    // The new program finds the extension installed beside it as the old one did.
    if (extension)
      await eventually(
        () => childMaps(pid, extension!),
        (mapped) => mapped,
        "the installed extension is loaded",
      );
  });
});
