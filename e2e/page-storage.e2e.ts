// The page's own assets, its theme and what it keeps in local storage, across
// restarts of the real program.
import { describe, expect, it } from "vitest";
import type { FixtureServer, Route } from "./fixtures/server";
import { byTestId, byText, type Page, setUpProgram } from "./page";

let page: Page;
let server: FixtureServer;

// An answer that, re-indented, takes about 1,000,000 characters of storage.
const BIG = JSON.stringify({ blob: "x".repeat(1_000_000) });
const MIB = "m".repeat(1024 * 1024);
// More than local storage holds at all, whatever else it holds.
const HUGE = "h".repeat(6_000_000);

const ROUTES: Record<string, Route> = {
  "/big": (_req, res) => res.writeHead(200, { "content-type": "application/json" }).end(BIG),
  "/mib": (_req, res) => res.writeHead(200, { "content-type": "text/plain" }).end(MIB),
  "/huge": (_req, res) => res.writeHead(200, { "content-type": "text/plain" }).end(HUGE),
};

setUpProgram("page-storage", { routes: ROUTES }, (started) => ({ page, server } = started));

const rootClasses = () => page.execute<string[]>("return [...document.documentElement.classList];");
const primary = () =>
  page.execute<string>("return getComputedStyle(document.documentElement).getPropertyValue('--primary').trim();");
const activityButton = (icon: string) => `//nav//button[.//*[contains(@class,'lucide-${icon}')]]`;

describe("the page at start", () => {
  it("loads from the program's own files with its fonts and the default theme", async () => {
    await page.openProject("My First Project");
    const fonts = await page.executeAsync<{ families: string[]; sources: string[]; magic: string }>(`
      const done = arguments[0];
      document.fonts.ready.then(async () => {
        const sources = [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules]
          .filter((rule) => rule instanceof CSSFontFaceRule)
          .flatMap((rule) => [...rule.style.getPropertyValue("src").matchAll(/url\\("?([^")]+)"?\\)/g)]
            .map((m) => new URL(m[1], sheet.href || location.href).href)));
        const bytes = new Uint8Array(await (await fetch(sources[0])).arrayBuffer());
        done({
          families: [...new Set([...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family))].sort(),
          sources,
          magic: String.fromCharCode(...bytes.slice(0, 4)),
        });
      }, (e) => done({ families: [], sources: [], magic: String(e) }));`);
    expect(fonts.families).toEqual(expect.arrayContaining(["Inter Variable", "Outfit Variable"]));
    // Every face comes from the program's own files, and they are fonts.
    expect(fonts.sources.length).toBeGreaterThan(0);
    expect(fonts.sources.filter((src) => !src.startsWith("app://localhost/assets/"))).toEqual([]);
    expect(fonts.magic).toBe("wOF2");
    expect(await page.execute("return getComputedStyle(document.body).fontFamily;")).toMatch(/^"Inter Variable"/);

    expect(await rootClasses()).toContain("theme-lime");
    expect(await primary()).toBe("84 81% 44%");
  });
});

describe("across a restart", () => {
  it("keeps the chosen theme, the panel width and each key in its form", async () => {
    await page.click(activityButton("palette"));
    await page.click(byText("Rose", "button"));
    expect(await rootClasses()).toContain("theme-rose");
    expect(await rootClasses()).not.toContain("theme-lime");
    // A press on the handle and a release at x = 400 give 400 - 60 pixels.
    await page.drag("//*[@aria-label='Resize side panel']", 400, 300);
    await page.waitFor("return localStorage.getItem('quorvell-sidebar-width') === '340'");
    // The stored word stands for a choice made on the settings screen, which
    // the settings file drives itself.
    await page.execute("localStorage.setItem('quorvell-theme-mode', 'dark-grey');");

    await page.restart();
    // The first write after start holds the initial width; the one after the
    // load puts the stored width back.
    await page.waitFor("return localStorage.getItem('quorvell-sidebar-width') === '340'");
    const stored = await page.storage();
    expect(stored["quorvell-theme"]).toBe('{"name":"Rose","class":"theme-rose","color":"#f43f5e"}');
    expect(stored["quorvell-theme-mode"]).toBe("dark-grey");
    expect(stored["quorvell-casing"]).toBe("upper");
    expect(stored["quorvell-default-headers"]).toBe(
      '[{"key":"Content-Type","value":"application/json","enabled":true},' +
        '{"key":"User-Agent","value":"Quorvell/1.0","enabled":true},' +
        '{"key":"Accept","value":"*/*","enabled":true}]',
    );
    const projects = JSON.parse(stored["quorvell-projects"]!);
    expect(stored["quorvell-projects"]).toBe(JSON.stringify(projects));
    expect(projects).toEqual([
      {
        id: "default-project",
        name: "My First Project",
        collections: [],
        history: [],
        environments: { "No Environment": {} },
        activeEnv: "No Environment",
      },
    ]);

    const classes = await rootClasses();
    expect(classes).toEqual(expect.arrayContaining(["theme-rose", "dark-grey"]));
    expect(classes).not.toContain("light");
    expect(await primary()).toBe("346 84% 61%");
    await page.openProject("My First Project");
    await page.click(activityButton("palette"));
    await page.find("//*[@aria-label='active theme']/ancestor::button[normalize-space(.)='Rose']");
    const width = await page.execute<number>(
      "return document.querySelector('[aria-label=\"Resize side panel\"]').previousElementSibling.getBoundingClientRect().width;",
    );
    expect(width).toBe(340);
  });
});

describe("a workspace larger than local storage", () => {
  it("tells the user, keeps everything in the window and saves all but the oldest history", async () => {
    // 45 answered requests of 100,000 characters each: about 4.5 MB of the
    // engine's 5 MiB, with a collection and two environments beside them.
    // What the page still has to write goes first, so it cannot land over the seed.
    await page.execute(`
      window.__quorvellFlush?.();
      const row = (key, value) => ({ key, value, enabled: true });
      const history = Array.from({ length: 45 }, (_, i) => ({
        method: "GET", url: "http://127.0.0.1/old/" + i, headers: [row("Accept", "*/*")], params: [row("", "")],
        body: "", bodyType: "json", preRequestScript: "", postResponseScript: "",
        id: "old" + i, timestamp: 1700000000000 - i,
        response: { status: 200, body: "y".repeat(100000), headers: {}, time: "1ms", size: "97.66 KB" },
      }));
      const saved = { ...history[0], id: "saved1", name: "Kept Request", url: "http://127.0.0.1/kept" };
      delete saved.response; delete saved.timestamp;
      localStorage.setItem("quorvell-projects", JSON.stringify([{
        id: "big", name: "Big Project",
        collections: [{ id: "0.5", name: "Kept Collection", requests: [saved], folders: [], isOpen: true }],
        history,
        environments: { "No Environment": {}, Staging: { host: "staging.test" } },
        activeEnv: "Staging",
      }]));`);
    // A reload rather than a restart: the engine may not get a write this
    // large onto disk when the program ends at once after it.
    await page.reload();
    await page.openProject("Big Project");
    await page.type("//input[@placeholder='URL...']", `${server.origin}/big`);
    await page.click(byTestId("send-button"));

    const notice = "//*[@role='status'][.//*[normalize-space(.)='Storage is full']]";
    // The new answer and 42 of the 45 older ones fit.
    expect(await page.text(notice)).toContain(
      "Your projects, collections and environments were saved. 3 history entries were not stored for want of room",
    );
    await page.screenshot("storage-full-notice.png");
    // Its words are whole on their lines, none broken across two.
    const broken = await page.execute<string[]>(`
      const text = [...document.querySelectorAll('[role="status"] div')].find((d) => d.textContent.startsWith("Your projects")).firstChild;
      const words = [];
      for (const match of text.data.matchAll(/\\S+/g)) {
        const range = document.createRange();
        range.setStart(text, match.index);
        range.setEnd(text, match.index + match[0].length);
        if (new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1) words.push(match[0]);
      }
      return words;`);
    expect(broken).toEqual([]);
    // The window still holds every entry, the new one first.
    await page.click(activityButton("history"));
    await page.waitFor("return document.querySelectorAll('[data-testid=\"history-entry\"]').length === 46");

    await page.reload();
    const projects = JSON.parse((await page.storage())["quorvell-projects"]!);
    expect(projects).toHaveLength(1);
    const [big] = projects;
    expect(big.collections[0].name).toBe("Kept Collection");
    expect(big.collections[0].requests[0].name).toBe("Kept Request");
    expect(big.environments).toEqual({ "No Environment": {}, Staging: { host: "staging.test" } });
    expect(big.activeEnv).toBe("Staging");
    expect(big.history).toHaveLength(43);
    expect(big.history[0].url).toBe(`${server.origin}/big`);
    expect(big.history[42].id).toBe("old41");
    // The notice was not one to stay: it has gone by itself.
    await page.gone(notice);
  });

  it("with seven answers of 1 MiB keeps the newest four", async () => {
    await page.execute(`
      window.__quorvellFlush?.();
      const history = Array.from({ length: 4 }, (_, i) => ({
        method: "GET", url: "http://127.0.0.1/seeded/" + i, headers: [], params: [], body: "", bodyType: "json",
        preRequestScript: "", postResponseScript: "", id: "seeded" + i, timestamp: 1700000000000 - i,
        response: { status: 200, body: "s".repeat(1024 * 1024), headers: {}, time: "1ms", size: "1024.00 KB" },
      }));
      localStorage.clear();
      localStorage.setItem("quorvell-projects", JSON.stringify([{
        id: "wall", name: "Wall Project", collections: [], history,
        environments: { "No Environment": {} }, activeEnv: "No Environment",
      }]));`);
    await page.reload();
    await page.openProject("Wall Project");
    await page.click(activityButton("history"));
    await page.type("//input[@placeholder='URL...']", `${server.origin}/mib`);
    for (let shown = 5; shown <= 7; shown++) {
      await page.click(byTestId("send-button"));
      await page.waitFor(`return document.querySelectorAll('[data-testid="history-entry"]').length === ${shown}`);
    }
    // Stored once the changes pause: the three new answers and the newest seeded one.
    await page.waitFor(`
      const list = JSON.parse(localStorage.getItem("quorvell-projects"));
      return list[0].history.length === 4 && list[0].history[3].id === "seeded0";`);
    await page.reload();
    const [wall] = JSON.parse((await page.storage())["quorvell-projects"]!);
    expect(wall.history.map((h: { url: string }) => h.url)).toEqual([
      ...Array(3).fill(`${server.origin}/mib`),
      "http://127.0.0.1/seeded/0",
    ]);
    expect(wall.history[0].response.body).toBe(MIB);
  });

  it("says an answer larger than all of local storage is not stored, not that storage is full", async () => {
    await page.execute("window.__quorvellFlush?.(); localStorage.clear();");
    await page.reload();
    await page.openProject("My First Project");
    await page.type("//input[@placeholder='URL...']", `${server.origin}/mib`);
    await page.click(byTestId("send-button"));
    await page.waitFor("return document.body.innerText.includes('1024.00 KB');");
    await page.fill("//input[@placeholder='URL...']", `${server.origin}/huge`);
    await page.click(byTestId("send-button"));
    const notice = "//*[@role='status'][.//*[normalize-space(.)='Answer too large to store']]";
    expect(await page.text(notice)).toContain(
      "An answer in the history is larger than all of local storage (5.2 MB), so its entry is not stored",
    );
    expect(await page.execute<boolean>("return document.body.innerText.includes('Storage is full');")).toBe(false);
    await page.waitFor(`
      const list = JSON.parse(localStorage.getItem("quorvell-projects"));
      return list[0].history.length === 1 && list[0].history[0].url.endsWith("/mib");`);
  });
});
