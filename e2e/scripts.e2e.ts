// User scripts in the real engine: what a script can reach, and where its
// env.set calls land.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startServer, type FixtureServer } from "./fixtures/server";
import { byPlaceholder, byTestId, byText, byTitle, Page, startDriver } from "./page";
import type { Driver } from "./webdriver";

let driver: Driver;
let page: Page;
let server: FixtureServer;

beforeAll(async () => {
  server = await startServer();
  driver = await startDriver("scripts");
  page = await Page.open(driver);
  await page.openProject("My First Project");
});

afterAll(async () => {
  await page?.close();
  driver?.stop();
  await server?.close();
});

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
    await page.waitFor(`return JSON.parse(localStorage.getItem("quorvell-projects"))[0].activeEnv === "Staging";`);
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
      appFiles: "threw NetworkError",
      importScripts: "threw NetworkError",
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
