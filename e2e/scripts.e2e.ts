// User scripts in the real engine: what a script can reach, and where its
// env.set calls land.
import { describe, expect, it } from "vitest";
import type { FixtureServer } from "./fixtures/server";
import { byPlaceholder, byTestId, byText, byTitle, type Page, setUpProgram } from "./page";
import { isolatedFrameDocument } from "../ui/workbench/send/workerHost";

let page: Page;
let server: FixtureServer;

setUpProgram("scripts", { project: "My First Project" }, (started) => ({ page, server } = started));

const ENVIRONMENTS = "//nav//button[.//*[contains(@class,'lucide-globe')]]";

// Tries each way to the page, its storage and the program's own origin, and
// reports what it found through env.set, the one way out a script has. A
// script runs to its end synchronously, so the origin is tried with a
// synchronous request.
const PROBE = `
const seen = {};
const probe = (name, fn) => {
  try { const v = fn(); seen[name] = v === undefined || v === null ? "absent" : typeof v; }
  catch (e) { seen[name] = "threw " + e.name; }
};
probe("bridge", () => self.__QUORVELL__);
probe("webkit", () => self.webkit);
probe("document", () => self.document);
probe("localStorage", () => self.localStorage);
probe("indexedDB", () => self.indexedDB.open("quorvell-probe"));
seen.origin = String(self.origin);
probe("appFiles", () => {
  const x = new XMLHttpRequest();
  x.open("GET", "app://localhost/index.html", false);
  x.send();
  return x.responseText.includes("Quorvell") ? "read" : undefined;
});
probe("importScripts", () => importScripts("app://localhost/index.html"));
env.set("seen", JSON.stringify(seen));
env.set("token", "abc-123");
`;

describe("a pre-request script", () => {
  it("cannot reach the bridge, the page's storage or the program's origin", async () => {
    // A new environment becomes the active one, where the script's values go.
    await page.click(ENVIRONMENTS);
    await page.click(byTitle("New Environment", "button"));
    await page.type("//*[@role='dialog'][@aria-label='New Environment']//input", "Staging\uE007");
    await page.waitFor(
      `return JSON.parse(localStorage.getItem("quorvell-projects") || "[]")[0]?.activeEnv === "Staging";`,
    );
    await page.type(byPlaceholder("URL..."), `${server.origin}/echo`);
    // A header that takes the script's variable shows the set value in the same send.
    await page.click(byText("Headers", "button[@role='tab']"));
    await page.click(byText("Add Entry", "button"));
    await page.type("(//li//input[@placeholder='Key'])[4]", "X-Token");
    await page.type("(//li//input[@placeholder='Value'])[4]", "{{token}}");
    await page.click(byText("Scripts", "button[@role='tab']"));
    await page.setCode("(//*[./*[normalize-space(.)='Pre-request Script']])[1]", PROBE);

    await page.click(byTestId("send-button"));
    const sent = await server.waitFor("/echo");
    expect(sent.headers["x-token"]).toBe("abc-123");

    const stored = await page.waitFor<string>(`
      const projects = JSON.parse(localStorage.getItem("quorvell-projects") || "[]");
      const vars = projects[0]?.environments?.Staging;
      return vars && vars.seen;`);
    expect(JSON.parse(stored)).toEqual({
      bridge: "absent",
      webkit: "absent",
      document: "absent",
      localStorage: "absent",
      // An opaque origin of its own: no origin storage, no program files.
      indexedDB: "threw SecurityError",
      origin: "null",
      // The realm has no XMLHttpRequest and no importScripts at all.
      appFiles: "threw ReferenceError",
      importScripts: "threw ReferenceError",
    });
  });

  it("puts its env.set values into the active environment", async () => {
    const stored = JSON.parse((await page.storage())["quorvell-projects"]!)[0];
    expect(stored.activeEnv).toBe("Staging");
    expect(Object.keys(stored.environments.Staging)).toEqual(["seen", "token"]);
    expect(stored.environments["No Environment"]).toEqual({});
    await page.click(ENVIRONMENTS);
    const names = await page.execute<string[]>(
      "return [...document.querySelectorAll('input[aria-label=\"Variable name\"]')].map((i) => i.value);",
    );
    expect(names).toEqual(["seen", "token"]);
    expect(await page.value("(//input[@aria-label='Variable value'])[2]")).toBe("abc-123");
  });
});

// Every way a worker has to the network, each tried against `base` and
// awaited (bounded), with what came of it.
const NETWORK_PROBE = `
self.onmessage = (event) => {
  const base = event.data.base;
  const bounded = (promise) =>
    Promise.race([promise, new Promise((_, no) => setTimeout(() => no({ name: "no answer" }), 10000))]);
  const nested = "fetch(" + JSON.stringify(base + "/nested") + ").then(() => postMessage('sent'), (e) => postMessage(e.name))";
  const tries = {
    fetch: () => fetch(base + "/fetch").then((r) => r.status),
    xhr: () => { const x = new XMLHttpRequest(); x.open("GET", base + "/xhr", false); x.send(); return x.status; },
    xhrAsync: () => new Promise((ok, no) => {
      const x = new XMLHttpRequest();
      x.open("GET", base + "/xhr-async");
      x.onload = () => ok(x.status);
      x.onerror = () => no({ name: "error event" });
      x.send();
    }),
    webSocket: () => new Promise((ok, no) => {
      const s = new WebSocket(base.replace(/^http/, "ws") + "/ws");
      s.onopen = () => ok("open");
      s.onerror = () => no({ name: "error event" });
    }),
    eventSource: () => new Promise((ok, no) => {
      const s = new EventSource(base + "/sse");
      s.onopen = () => ok("open");
      s.onerror = () => { s.close(); no({ name: "error event" }); };
    }),
    importScripts: () => importScripts(base + "/import-scripts"),
    import: () => import(base + "/import"),
    nestedWorker: () => new Promise((ok, no) => {
      const w = new Worker("data:text/javascript," + encodeURIComponent(nested));
      w.onmessage = (e) => (e.data === "sent" ? ok("sent") : no({ name: e.data }));
      w.onerror = () => no({ name: "error event" });
    }),
    fontFace: () => new FontFace("probe", "url(" + base + "/font)").load(),
    appFiles: () => fetch("app://localhost/index.html").then((r) => r.status),
  };
  Promise.all(
    Object.entries(tries).map(([name, attempt]) =>
      bounded(Promise.resolve().then(attempt)).then(
        (value) => [name, "answered " + value],
        (e) => [name, "threw " + (e && e.name)],
      ),
    ),
  ).then((pairs) => postMessage(Object.fromEntries(pairs)));
};
`;

// Starts the probe in a hidden frame holding `srcdoc`, a document with the
// page's worker relay, and gives back what the probe reported.
function runInFrame(srcdoc: string, base: string): Promise<Record<string, string>> {
  return page.executeAsync<Record<string, string>>(
    `const [srcdoc, base, done] = arguments;
     const frame = document.createElement("iframe");
     frame.setAttribute("sandbox", "allow-scripts");
     frame.style.display = "none";
     const stop = setTimeout(() => finish({ error: "no answer from the frame" }), 25000);
     function finish(result) {
       window.removeEventListener("message", listen);
       clearTimeout(stop);
       frame.remove();
       done(result);
     }
     function listen(event) {
       if (event.source !== frame.contentWindow) return;
       const note = event.data;
       if (note.op === "ready") {
         frame.contentWindow.postMessage({ op: "start", id: 1 }, "*");
         frame.contentWindow.postMessage({ op: "post", id: 1, data: { base } }, "*");
       } else {
         frame.contentWindow.postMessage({ op: "stop", id: 1 }, "*");
         finish(note.op === "message" ? note.data : { error: String(note.message) });
       }
     }
     window.addEventListener("message", listen);
     frame.srcdoc = srcdoc;
     document.body.appendChild(frame);`,
    [srcdoc, base],
  );
}

// Replaces the pre-request script's text. A long script leaves the middle
// of the editor out of view, where a click cannot reach, so the editor is
// focused directly.
async function setPreRequestScript(text: string) {
  const done = await page.execute<string>(
    `const [text] = arguments;
     const heading = [...document.querySelectorAll("*")].find((e) => e.textContent.trim() === "Pre-request Script" && e.children.length === 0);
     const content = heading?.parentElement?.querySelector(".cm-content");
     if (!content) return "no editor";
     content.focus();
     document.execCommand("selectAll");
     document.execCommand("insertText", false, text);
     return "ok";`,
    [text],
  );
  expect(done).toBe("ok");
}

const under = (prefix: string) =>
  server.seen.filter((r) => r.path.startsWith(`${prefix}/`)).map((r) => r.path.slice(prefix.length));

describe("a script's worker", () => {
  it("reaches no server under the frame's content policy, which the worker takes over", async () => {
    const found = await runInFrame(isolatedFrameDocument(NETWORK_PROBE), `${server.origin}/closed`);
    // Each way out fails; how it fails is the engine's business.
    for (const [name, outcome] of Object.entries(found)) expect(`${name}: ${outcome}`).toMatch(/^\w+: threw /);
    expect(Object.keys(found)).toHaveLength(10);

    // The same relay without its policy: the probe does reach the server, so
    // the policy is what closes it.
    const open = await runInFrame(
      isolatedFrameDocument(NETWORK_PROBE).replace(/<meta http-equiv=[^>]*>/, ""),
      `${server.origin}/open`,
    );
    expect(open.fetch).toBe("answered 404");
    expect(under("/open")).toEqual(
      expect.arrayContaining(["/fetch", "/xhr", "/xhr-async", "/ws", "/sse", "/import-scripts", "/import", "/nested"]),
    );
    expect(under("/closed")).toEqual([]);
  });

  it("gives a user script no way to the network, nor back to it through a prototype", async () => {
    await setPreRequestScript(
      `const base = ${JSON.stringify(`${server.origin}/from-script`)};
       const names = ["fetch", "XMLHttpRequest", "WebSocket", "EventSource", "importScripts", "Worker", "SharedWorker", "WebTransport", "FontFace"];
       const found = {};
       for (const name of names) {
         let holder = self;
         while (holder !== null && !Object.prototype.hasOwnProperty.call(holder, name)) holder = Object.getPrototypeOf(holder);
         found[name] = holder === null ? "absent" : "found";
       }
       const attempt = (name, fn) => { try { fn(); found[name] = "ran"; } catch (e) { found[name] = "threw " + e.name; } };
       attempt("callFetch", () => fetch(base + "/fetch"));
       attempt("openXhr", () => { const x = new XMLHttpRequest(); x.open("GET", base + "/xhr", false); x.send(); });
       attempt("openSocket", () => new WebSocket(base.replace(/^http/, "ws") + "/ws"));
       attempt("callImportScripts", () => importScripts(base + "/import-scripts"));
       // The import cannot be taken away; the content policy refuses it.
       import(base + "/import").catch(() => {});
       env.set("network", JSON.stringify(found));`,
    );
    await page.click(byTestId("send-button"));
    const stored = await page.waitFor<string>(`
      const projects = JSON.parse(localStorage.getItem("quorvell-projects") || "[]");
      return projects[0]?.environments?.Staging?.network;`);
    expect(JSON.parse(stored)).toEqual({
      fetch: "absent",
      XMLHttpRequest: "absent",
      WebSocket: "absent",
      EventSource: "absent",
      importScripts: "absent",
      Worker: "absent",
      SharedWorker: "absent",
      WebTransport: "absent",
      FontFace: "absent",
      callFetch: "threw ReferenceError",
      openXhr: "threw ReferenceError",
      openSocket: "threw ReferenceError",
      callImportScripts: "threw ReferenceError",
    });
    expect(under("/from-script")).toEqual([]);
  });
});

describe("a script that posts messages of its own", () => {
  it("fails with a clear text, keeps nothing of them, and the project list is still saved", async () => {
    const forged = [
      [
        "a BigInt",
        `self.postMessage({ type: "set", name: "big", value: 10n })`,
        "TypeError: The value for big cannot be stored: it holds a BigInt",
      ],
      [
        "a value holding itself",
        `const o = {}; o.o = o; self.postMessage({ type: "set", name: "loop", value: o })`,
        "TypeError: The value for loop cannot be stored: it holds a value that holds itself",
      ],
      [
        "junk",
        `self.postMessage({ type: "done", req: 5, res: null, error: null })`,
        "Error: The script sent a message that is not understood (a request that is not an object)",
      ],
    ];
    for (const [, code, text] of forged) {
      await setPreRequestScript(`env.set("before", "kept"); ${code};`);
      await page.click(byTestId("send-button"));
      await page.waitFor(`return document.body.innerText.includes(${JSON.stringify(text)});`);
    }
    const vars = JSON.parse((await page.storage())["quorvell-projects"]!)[0].environments.Staging;
    expect(vars.before).toBe("kept");
    expect(Object.keys(vars)).not.toContain("big");
    expect(Object.keys(vars)).not.toContain("loop");

    // A later change reaches storage, and again after a restart.
    await page.click(ENVIRONMENTS);
    await page.click(byTitle("New Environment", "button"));
    await page.type("//*[@role='dialog'][@aria-label='New Environment']//input", "Afterwards\uE007");
    await page.waitFor(
      `return JSON.parse(localStorage.getItem("quorvell-projects") || "[]")[0]?.activeEnv === "Afterwards";`,
    );
    await page.restart();
    await page.waitFor(
      `return JSON.parse(localStorage.getItem("quorvell-projects") || "[]")[0]?.environments?.Afterwards !== undefined;`,
    );
  });
});

describe("a script that reshapes the request", () => {
  const saved = {
    id: "saved1",
    name: "Saved",
    method: "GET",
    url: "",
    headers: [{ key: "X-Kept", value: "yes", enabled: true }],
    params: [{ key: "page", value: "1", enabled: true }],
    body: "",
    bodyType: "json",
    formData: [{ key: "", value: "", enabled: true }],
    urlEncoded: [{ key: "", value: "", enabled: true }],
    preRequestScript: "",
    postResponseScript: "",
  };
  const storedRequest = async () =>
    JSON.parse((await page.storage())["quorvell-projects"]!)[0].collections[0].requests[0] as Record<string, unknown>;

  it("fails the send with the field named, keeps the stored request, and its Headers tab still shows its rows", async () => {
    saved.url = `${server.origin}/reshaped`;
    const collections = [{ id: "0.1", name: "Shop", requests: [saved], folders: [], isOpen: true }];
    await page.execute("window.__quorvellFlush?.(); localStorage.setItem('quorvell-projects', arguments[0]);", [
      JSON.stringify([{ id: "shop", name: "Shop", collections, history: [] }]),
    ]);
    await page.reload();
    await page.openProject("Shop");
    await page.click("//nav//button[.//*[contains(@class,'lucide-folder')]]");
    await page.click("//*[normalize-space(text())='Saved']/ancestor::*[contains(@class,'group')][1]");
    expect(await page.value(byPlaceholder("URL..."))).toBe(saved.url);

    for (const [line, text] of [
      ['req.headers = "boom";', "TypeError: req.headers must be a list of rows, not text"],
      ["req.params = 5;", "TypeError: req.params must be a list of rows, not a number"],
      ["req.url = {};", "TypeError: req.url must be text, not an object"],
    ] as const) {
      await page.click(byText("Scripts", "button[@role='tab']"));
      await setPreRequestScript(line);
      await page.waitFor(
        `return JSON.parse(localStorage.getItem("quorvell-projects"))[0].collections[0].requests[0].preRequestScript === ${JSON.stringify(line)};`,
      );
      await page.click(byTestId("send-button"));
      await page.waitFor(`return document.body.innerText.includes(${JSON.stringify(text)});`);
      // Only the script the user typed changed in the stored request.
      expect(await storedRequest()).toEqual({ ...saved, preRequestScript: line });
      await page.click(byText("Headers", "button[@role='tab']"));
      expect(await page.value("(//li//input[@placeholder='Key'])[1]")).toBe("X-Kept");
    }
    expect(server.hits("/reshaped")).toEqual([]);

    // Once the line is gone the request goes out as it was.
    await page.click(byText("Scripts", "button[@role='tab']"));
    await setPreRequestScript("// nothing");
    await page.click(byTestId("send-button"));
    const sent = await server.waitFor("/reshaped");
    expect(sent.query.get("page")).toBe("1");
    expect(sent.headers["x-kept"]).toBe("yes");
  });

  it("refuses a variable that local storage could never hold, and saving goes on", async () => {
    await page.click(byText("Scripts", "button[@role='tab']"));
    await setPreRequestScript('env.set("huge", "a".repeat(6e6));');
    await page.click(byTestId("send-button"));
    await page.waitFor(
      `return document.body.innerText.includes("TypeError: The value for huge cannot be stored: it takes 6.0 MB, more than the 5.2 MB local storage holds in all");`,
    );
    await page.waitFor(
      `return JSON.parse(localStorage.getItem("quorvell-projects"))[0].collections[0].requests[0].preRequestScript.includes("huge");`,
    );
    const stored = JSON.parse((await page.storage())["quorvell-projects"]!)[0];
    expect(stored.environments?.["No Environment"]?.huge).toBeUndefined();
    expect(await page.all("//*[@role='status'][.//*[normalize-space(.)='Could not save']]")).toEqual([]);
  });
});
