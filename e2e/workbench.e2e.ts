// The main road in the real program: leave the home screen, compose a
// request, send it to a server on 127.0.0.1 and read the answer in the view.
import { beforeAll, describe, expect, it } from "vitest";
import { pressKeys, waitForWindows } from "./desktop";
import type { FixtureServer, Route } from "./fixtures/server";
import { checkLayout } from "./layout";
import { byPlaceholder, byTestId, byText, byTitle, ownProgramPid, type Page, setUpProgram, typeInWindow } from "./page";

let page: Page;
let server: FixtureServer;
let pid: number;
let mainWindow: string;

// An HTML answer whose script tries every way out of the preview frame and
// reports what it found, both to this server and in its own document.
const PROBE_HTML = `<!doctype html><html><head><title>probe</title></head><body><p>Preview body</p><script>
  const found = {};
  const attempt = (name, fn) => { try { found[name] = fn(); } catch (e) { found[name] = "threw " + e.name; } };
  attempt("bridge", () => typeof window.__QUORVELL__);
  attempt("parentBridge", () => typeof window.parent.__QUORVELL__);
  attempt("topBridge", () => typeof window.top.__QUORVELL__);
  attempt("handlers", () => typeof (window.webkit && window.webkit.messageHandlers));
  attempt("posted", () => {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const names = handlers ? Object.keys(handlers) : [];
    for (const name of ["quorvell", ...names]) {
      if (handlers && handlers[name]) handlers[name].postMessage(JSON.stringify({ id: 1, cmd: "plugin:dialog|message", args: { message: "from preview" } }));
    }
    return names.length;
  });
  attempt("parentCall", () => {
    window.parent.document.dispatchEvent(new CustomEvent("quorvell:call", { detail: JSON.stringify({ id: 9, cmd: "plugin:dialog|message", args: { message: "from preview" } }) }));
    return "dispatched";
  });
  attempt("storage", () => typeof window.localStorage);
  document.title = "probe:" + JSON.stringify(found);
  fetch("ORIGIN/probe", { method: "POST", body: JSON.stringify(found) }).catch(() => {});
</script></body></html>`;

// Over the length from which the preview waits to be asked for.
const LARGE_HTML = `<!doctype html><title>large</title>${"<p>A row of the large page.</p>".repeat(5_000)}`;

// A one-line JSON listing of about 1 MB, long enough that the response's
// search runs in slices, with the word searched for in two items.
const LARGE_JSON = (() => {
  const items = Array.from({ length: 6000 }, (_, i) => ({
    id: i,
    name: `Item number ${i} with a short description`,
    tags: ["alpha", "beta"],
    owner: { id: i % 500, email: `user${i % 500}@example.test` },
    note: i === 3000 ? "needle 1" : i === 5400 ? "needle 2" : null,
  }));
  return JSON.stringify({ items });
})();

const ROUTES: Record<string, Route> = {
  "/large-json": (_req, res) => res.writeHead(200, { "content-type": "application/json" }).end(LARGE_JSON),
  "/page": (_req, res) =>
    res
      .writeHead(200, { "content-type": "text/html; charset=utf-8" })
      .end(PROBE_HTML.replaceAll("ORIGIN", server.origin)),
  "/probe": (_req, res) => res.writeHead(204).end(),
  "/large": (_req, res) => res.writeHead(200, { "content-type": "text/html" }).end(LARGE_HTML),
  "/hello": (_req, res) =>
    res
      .writeHead(200, { "content-type": "text/html; charset=utf-8" })
      .end("<!doctype html><h1>Hello</h1><p>A small page.</p>"),
  "/thing": (req, res) =>
    res
      .writeHead(200, { "content-type": "application/json" })
      .end(JSON.stringify({ deleted: req.method === "DELETE" })),
};

setUpProgram("workbench", { routes: ROUTES, project: "My First Project" }, (started) => ({ page, server } = started));

beforeAll(async () => {
  pid = ownProgramPid();
  [mainWindow] = await waitForWindows(pid, 1);
});

const RESPONSE = "//section[@aria-label='Response']";
const rowsOf = (heading: string) => `//section[./div[.//*[normalize-space(.)='${heading}']]]//li`;
const URL_FIELD = byPlaceholder("URL...");

async function setUrl(url: string) {
  await page.fill(URL_FIELD, url);
  expect(await page.value(URL_FIELD)).toBe(url);
}

async function chooseMethod(method: string) {
  await page.click("//button[@aria-haspopup='listbox']");
  await page.click(`//*[@role='listbox']//button[normalize-space(.)='${method}']`);
}

describe("the main road", () => {
  it("sends a composed request with a parameter and a header and shows the answer", async () => {
    await setUrl(`${server.origin}/items`);
    await page.type(`(${rowsOf("Query Parameters")})[1]//input[@placeholder='Key']`, "page");
    await page.type(`(${rowsOf("Query Parameters")})[1]//input[@placeholder='Value']`, "2 & 3");

    await page.click(byText("Headers", "button[@role='tab']"));
    await page.click(byText("Add Entry", "button"));
    const headerRows = rowsOf("Request Headers");
    await page.find(`(${headerRows})[4]`);
    await page.type(`(${headerRows})[4]//input[@placeholder='Key']`, "X-Trace");
    await page.type(`(${headerRows})[4]//input[@placeholder='Value']`, "road-7");

    await page.click(byTestId("send-button"));
    const seen = await server.waitFor("/items");
    expect(seen.method).toBe("GET");
    expect(seen.target).toBe("/items?page=2%20%26%203");
    expect(seen.headers["x-trace"]).toBe("road-7");
    expect(seen.headers["user-agent"]).toBe("Quorvell/1.0");

    expect(await page.text(`${RESPONSE}//*[@data-testid='status-chip']`)).toBe("200 OK");
    expect(await page.text(`${RESPONSE}//*[@data-testid='response-time']`)).toMatch(/^TIME \d+MS$/);
    expect(await page.text(`${RESPONSE}//*[@data-testid='response-size']`)).toMatch(/^SIZE \d+\.\d\d KB$/);
    // The JSON answer is shown re-indented, one member to a line.
    const body = await page.waitFor<string>(
      `const c = document.querySelector('section[aria-label="Response"] .cm-content');
       return c && c.innerText.includes('"second"') && c.innerText;`,
    );
    expect(body.split("\n").slice(0, 4)).toEqual(["[", "  {", '    "id": 1,', '    "name": "first"']);
    await page.screenshot("response-json.png");

    await page.click(`${RESPONSE}${byText("Headers", "button[@role='tab']")}`);
    expect(await page.text(`${RESPONSE}//tr[td[1][normalize-space(.)='x-fixture']]/td[2]`)).toBe("items");
    expect(await page.text(`${RESPONSE}//tr[td[1][normalize-space(.)='content-type']]/td[2]`)).toBe("application/json");
  });
});

describe("searching a large answer", () => {
  it("moves the selection to each match in turn with Enter and back with Shift+Enter", async () => {
    await setUrl(`${server.origin}/large-json`);
    await page.click(byTestId("send-button"));
    await server.waitFor("/large-json");
    await page.click(`${RESPONSE}${byText("Response Body", "button[@role='tab']")}`);
    // The whole answer is in the editor once its height holds still.
    await page.waitFor(
      `const s = document.querySelector('section[aria-label="Response"] .cm-scroller');
       if (!s || !s.textContent.includes('"items"')) return false;
       const w = (window.__e2eHeight ??= { height: 0, since: performance.now() });
       if (s.scrollHeight !== w.height) Object.assign(w, { height: s.scrollHeight, since: performance.now() });
       return performance.now() - w.since > 1500;`,
      60_000,
    );
    await page.click(`${RESPONSE}//*[contains(@class,'cm-content')]`);
    typeInWindow(mainWindow, "ctrl+f");
    await page.find(`${RESPONSE}//*[contains(@class,'cm-search')]//input[@main-field]`);
    typeInWindow(mainWindow, { type: "needle" });
    // The match drawn selected, and the text of its line.
    const selectedLine = (marker: string) =>
      page.waitFor<string>(
        `const m = document.querySelector('section[aria-label="Response"] .cm-searchMatch-selected');
         const line = m && m.closest('.cm-line').textContent;
         return line && line.includes(${JSON.stringify(marker)}) && line;`,
        30_000,
      );
    for (const [key, marker] of [
      ["Return", "needle 1"],
      ["Return", "needle 2"],
      // Past the last match, the first again, and back.
      ["Return", "needle 1"],
      ["shift+Return", "needle 2"],
    ]) {
      typeInWindow(mainWindow, key);
      expect((await selectedLine(marker)).trim()).toBe(`"note": "${marker}"`);
    }
    await page.screenshot("response-search.png");
    typeInWindow(mainWindow, "Escape");
  });
});

describe("asking, previewing and copying", () => {
  it("asks before a DELETE and sends only once confirmed", async () => {
    await chooseMethod("DELETE");
    await setUrl(`${server.origin}/thing`);
    const dialog = "//*[@role='dialog'][@aria-label='Confirm Delete']";

    await page.click(byTestId("send-button"));
    expect(await page.text(`${dialog}//p`)).toBe(`Delete request to ${server.origin}/thing?`);
    await page.click(`${dialog}${byText("Keep", "button")}`);
    await page.gone(dialog);
    expect(server.hits("/thing")).toHaveLength(0);

    await page.click(byTestId("send-button"));
    await page.click(`${dialog}${byText("Delete", "button")}`);
    const seen = await server.waitFor("/thing");
    expect(seen.method).toBe("DELETE");
    await page.click(`${RESPONSE}${byText("Response Body", "button[@role='tab']")}`);
    await page.waitFor(
      `return document.querySelector('section[aria-label="Response"] .cm-content')?.textContent.includes('"deleted": true');`,
    );
    // "Keep" sent nothing: the one request the server saw is the confirmed one.
    expect(server.hits("/thing")).toHaveLength(1);
  });

  it("previews an HTML answer whose script cannot reach a command", async () => {
    await chooseMethod("GET");
    await setUrl(`${server.origin}/page`);
    await page.click(byTestId("send-button"));
    await page.click(`${RESPONSE}${byText("Preview", "button[@role='tab']")}`);
    await page.find(`${RESPONSE}//iframe[@title='HTML Preview'][@sandbox='allow-scripts']`);

    const report = JSON.parse((await server.waitFor("/probe")).body);
    await page.screenshot("response-preview.png");
    expect(report).toEqual({
      bridge: "undefined",
      parentBridge: "threw SecurityError",
      topBridge: "threw SecurityError",
      handlers: "undefined",
      posted: 0,
      parentCall: "threw SecurityError",
      storage: "threw SecurityError",
    });
    // A box the preview had asked for would open before this one.
    await page.execute("alert('after the preview');");
    const windows = await waitForWindows(pid, 2);
    pressKeys(
      windows.find((w) => w !== mainWindow)!,
      "Return",
    );
    await waitForWindows(pid, 1);
  });

  it("asks before drawing the preview of a very large HTML answer, with its size", async () => {
    await setUrl(`${server.origin}/large`);
    await page.click(byTestId("send-button"));
    await page.click(`${RESPONSE}${byText("Preview", "button[@role='tab']")}`);
    const show = `${RESPONSE}//button[@data-testid='show-preview']`;
    expect(await page.text(show)).toBe("SHOW PREVIEW (151 KB)");
    await page.gone(`${RESPONSE}//iframe`);
    await page.screenshot("response-preview-large.png");
    await page.click(show);
    const frame = await page.waitFor<{ sandbox: string; length: number }>(
      `const f = document.querySelector('section[aria-label="Response"] iframe[title="HTML Preview"]');
       return f && { sandbox: f.getAttribute("sandbox"), length: f.srcdoc.length };`,
    );
    expect(frame).toEqual({ sandbox: "allow-scripts", length: LARGE_HTML.length });
  });

  it("copies the request as cURL text and says so in a system box", async () => {
    await setUrl(`${server.origin}/items?fixed=1`);
    // The page's alert, which the dialog service turns into the system box,
    // also notes what it was asked to show.
    await page.execute(`
      const shown = window.alert;
      window.__e2eMessages = [];
      window.alert = (message) => { window.__e2eMessages.push(message); shown(message); };`);
    await page.click(byTitle("Copy as cURL", "button"));
    const windows = await waitForWindows(pid, 2);
    expect(await page.execute("return window.__e2eMessages;")).toEqual(["cURL copied to clipboard!"]);
    const copied = await page.executeAsync<string>(
      "const done = arguments[0]; navigator.clipboard.readText().then(done, (e) => done('refused: ' + e));",
    );
    pressKeys(
      windows.find((w) => w !== mainWindow)!,
      "Return",
    );
    await waitForWindows(pid, 1);
    expect(copied).toBe(
      [
        `curl --location '${server.origin}/items?fixed=1'`,
        "--request GET",
        "--header 'Content-Type: application/json'",
        "--header 'User-Agent: Quorvell/1.0'",
        "--header 'Accept: */*'",
        "--header 'X-Trace: road-7'",
      ].join(" \\\n"),
    );
  });

  it("imports a browser's copied command, pasted into the prompt, and sends what it says", async () => {
    const command = [
      `curl '${server.origin}/echo?from=browser'`,
      "  -H 'accept: application/json'",
      "  -H 'content-type: application/json'",
      `  -H 'sec-ch-ua: "Chromium";v="124", "Not-A.Brand";v="99"'`,
      "  -b 'session=abc; theme=dark'",
      `  --data-raw $'{"note":"it\\'s here","n":1}'`,
      "  --compressed",
    ].join(" \\\n");
    const written = await page.executeAsync<string>(
      "const done = arguments[1]; navigator.clipboard.writeText(arguments[0]).then(() => done('ok'), (e) => done(String(e)));",
      [command],
    );
    expect(written).toBe("ok");
    await page.click(byTitle("Import cURL", "button"));
    const field = "//*[@role='dialog'][@aria-label='Import cURL']//input";
    await page.find(field);
    // A real paste: the one-line field turns the line breaks into blanks.
    pressKeys(mainWindow, "ctrl+v");
    await page.waitFor(
      `return document.evaluate("${field}", document, null, 9, null).singleNodeValue.value.length > 0;`,
    );
    await page.click(byText("Confirm", "button"));
    await page.gone(field);
    expect(await page.value(URL_FIELD)).toBe(`${server.origin}/echo?from=browser`);

    await page.click(byTestId("send-button"));
    const seen = await server.waitFor("/echo");
    expect(seen.method).toBe("POST");
    expect(seen.target).toBe("/echo?from=browser");
    expect(seen.body).toBe(`{"note":"it's here","n":1}`);
    expect(seen.headers).toMatchObject({
      accept: "application/json",
      "content-type": "application/json",
      "sec-ch-ua": `"Chromium";v="124", "Not-A.Brand";v="99"`,
      cookie: "session=abc; theme=dark",
    });
    expect(seen.headers["accept-encoding"]).toBeUndefined();
  });
});

describe("the layout at 1200 by 800", () => {
  const sendBox = () =>
    page.execute<{ right: number; width: number; inner: number; url: number }>(`
      const send = document.querySelector('[data-testid="send-button"]').getBoundingClientRect();
      const url = document.querySelector('input[placeholder="URL..."]').parentElement.getBoundingClientRect();
      return { right: send.right, width: send.width, inner: window.innerWidth, url: url.width };`);

  it("shows the whole request bar with and without the side panel", async () => {
    await page.setWindowSize(1200, 800);
    await page.screenshot("workspace-1200x800.png");
    const bare = await sendBox();
    expect(bare.right).toBeLessThanOrEqual(bare.inner);

    await page.click("//nav//button[.//*[contains(@class,'lucide-folder')]]");
    await page.find(byText("Create your first collection"));
    await page.settled();
    await page.screenshot("workspace-side-panel-1200x800.png");
    const narrowed = await sendBox();
    expect(narrowed.right, JSON.stringify(narrowed)).toBeLessThanOrEqual(narrowed.inner);
    expect(narrowed.url).toBeGreaterThanOrEqual(300);
  });

  it("keeps the Send button in the window at the least size with the widest side panel", async () => {
    await page.setWindowSize(1000, 650);
    await page.drag("//*[@aria-label='Resize side panel']", 900, 300);
    await page.waitFor("return localStorage.getItem('quorvell-sidebar-width') === '600'");
    await page.screenshot("workspace-side-panel-1000x650.png");
    const least = await sendBox();
    expect(least.right, JSON.stringify(least)).toBeLessThanOrEqual(least.inner);
    expect(least.url).toBeGreaterThanOrEqual(300);
  });
});

describe("nothing drawn over anything else", () => {
  const PANEL_HANDLE = "//*[@aria-label='Resize side panel']";

  // During launch week, with an HTML answer in its preview and the side panel
  // open: the fullest the workspace gets.
  beforeAll(async () => {
    await page.execute("localStorage.setItem('quorvell-automation-clock', '2026-02-06T12:00:00');");
    await page.reload();
    await page.openProject("My First Project");
    await chooseMethod("GET");
    await setUrl(`${server.origin}/hello`);
    await page.click(byTestId("send-button"));
    await page.click(`${RESPONSE}${byText("Preview", "button[@role='tab']")}`);
    await page.find(`${RESPONSE}//iframe[@title='HTML Preview']`);
    await page.click("//nav//button[.//*[contains(@class,'lucide-folder')]]");
    await page.find(byText("Create your first collection"));
    await page.find(byText("Launch Week 🎉"));
  });

  async function layOut(width: number, height: number, panel: number) {
    await page.setWindowSize(width, height);
    // The width follows the pointer less the 60-pixel activity bar.
    await page.drag(PANEL_HANDLE, 60 + panel, 300);
    await page.waitFor(`return localStorage.getItem('quorvell-sidebar-width') === '${panel}'`);
  }

  const requestRoom = () =>
    page.execute<number>(
      "return document.querySelector('[data-testid=\"request-tab-content\"]').getBoundingClientRect().height;",
    );

  // The widest panel is 600 pixels, which is also 60 % of the least window;
  // 320 is the width it starts with.
  it.each([
    [1000, 650, 150],
    [1000, 650, 320],
    [1000, 650, 600],
    [1200, 800, 150],
    [1200, 800, 320],
    [1200, 800, 600],
  ])("at %i by %i with a side panel %i wide", async (width, height, panel) => {
    await layOut(width, height, panel);
    await page.screenshot(`layout-${width}x${height}-panel-${panel}.png`);
    const report = await checkLayout(page);
    expect(report.looked).toBeGreaterThan(30);
    expect(report.overlaps).toEqual([]);
    expect(report.cut).toEqual([]);
    expect(await requestRoom()).toBeGreaterThanOrEqual(140);
  });

  it.each([
    ["projects", "lucide-box"],
    ["history", "lucide-history"],
    ["environments", "lucide-globe"],
    ["themes", "lucide-palette"],
  ])("shows the %s page whole in the narrowest panel", async (name, icon) => {
    await page.click(`(//nav)[1]//button[.//*[contains(@class,'${icon}')]]`);
    await page.find(`//*[@data-testid='side-panel-header'][./h2[normalize-space(.)='${name}']]`);
    await layOut(1000, 650, 150);
    await page.screenshot(`layout-1000x650-panel-150-${name}.png`);
    const report = await checkLayout(page);
    expect(report.overlaps).toEqual([]);
    expect(report.cut).toEqual([]);
  });

  it("keeps room for the request editor with the response pane pulled to the top", async () => {
    await layOut(1000, 650, 600);
    await page.drag(byTestId("pane-drag-handle"), 500, 0);
    await page.screenshot("layout-1000x650-panel-600-pane-pulled-up.png");
    const report = await checkLayout(page);
    expect(report.overlaps).toEqual([]);
    expect(report.cut).toEqual([]);
    expect(await requestRoom()).toBeGreaterThanOrEqual(140);
  });
});
