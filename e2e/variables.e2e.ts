// Variables that are not text, and key/value rows stored without "enabled",
// in the real program: sent as they should be and stored as they were,
// across a restart.
import { describe, expect, it } from "vitest";
import type { FixtureServer } from "./fixtures/server";
import { byTestId, type Page, setUpProgram } from "./page";

let page: Page;
let server: FixtureServer;

setUpProgram("variables", {}, (started) => ({ page, server } = started));

const LONG_ID = "12345678901234567890";
const ENVIRONMENTS = "//nav//button[.//*[contains(@class,'lucide-globe')]]";
const COLLECTIONS = "//nav//button[.//*[contains(@class,'lucide-folder')]]";
const requestRow = (name: string) => `//*[normalize-space(text())='${name}']/ancestor::*[contains(@class,'group')][1]`;

// A saved request whose script stores a list, null, a number and a text, and
// whose headers take those variables and a 20-digit id that no double holds;
// one header row has no "enabled" at all.
function seededList(origin: string): string {
  const header = (key: string, value: string) => ({ key, value, enabled: true });
  const saved = {
    method: "GET",
    url: `${origin}/echo`,
    headers: [
      header("X-List", "{{list}}"),
      header("X-Nothing", "{{nothing}}"),
      header("X-Count", "{{count}}"),
      header("X-Region", "{{region}}"),
      header("X-Id", "{{id}}"),
      { key: "X-Bare", value: "not sent" },
    ],
    params: [],
    body: "",
    bodyType: "json",
    formData: [],
    urlEncoded: [],
    preRequestScript:
      'env.set("list", [1, "a"]); env.set("nothing", null); env.set("count", 3); env.set("region", "fra1");',
    postResponseScript: "",
    id: "values1",
    name: "Values",
  };
  const project = {
    id: "p1",
    name: "Values Project",
    collections: [{ id: "0.5", name: "Kept", requests: [saved], folders: [], isOpen: true }],
    history: [],
    environments: { "No Environment": { id: "LONG_ID" } },
    activeEnv: "No Environment",
  };
  return JSON.stringify([project]).replace('"LONG_ID"', LONG_ID);
}

describe("variables that are not text", () => {
  it("are sent by their text and stored as they are, a 20-digit id whole, through a restart", async () => {
    // The first start's own list is written first, so it cannot land over the seed.
    await page.waitFor("window.__quorvellFlush?.(); return localStorage.getItem('quorvell-projects') !== null;");
    await page.execute("localStorage.setItem('quorvell-projects', arguments[0]);", [seededList(server.origin)]);
    await page.reload();
    await page.openProject("Values Project");
    await page.click(COLLECTIONS);
    await page.click(requestRow("Values"));
    await page.click(byTestId("send-button"));

    const sent = await server.waitFor("/echo");
    expect(sent.headers["x-list"]).toBe('[1,"a"]');
    expect(sent.headers["x-nothing"]).toBe("{{nothing}}");
    expect(sent.headers["x-count"]).toBe("3");
    expect(sent.headers["x-region"]).toBe("fra1");
    expect(sent.headers["x-id"]).toBe(LONG_ID);
    // A row without "enabled" is off.
    expect(sent.headers).not.toHaveProperty("x-bare");

    await page.waitFor(
      `return JSON.parse(localStorage.getItem("quorvell-projects") || "[]")[0]?.history?.length === 1;`,
    );
    await page.restart();
    const stored = (await page.storage())["quorvell-projects"]!;
    expect(stored).toContain(
      `"environments":{"No Environment":{"id":${LONG_ID},"list":[1,"a"],"nothing":null,"count":3,"region":"fra1"}}`,
    );
    // The row is kept as found, in the saved request and in the history entry.
    expect(stored.split('{"key":"X-Bare","value":"not sent"}')).toHaveLength(3);

    await page.openProject("Values Project");
    await page.click(ENVIRONMENTS);
    const shown = await page.execute<string[]>(
      "return [...document.querySelectorAll('input[aria-label=\"Variable value\"]')].map((i) => i.value);",
    );
    expect(shown).toEqual([LONG_ID, '[1,"a"]', "null", "3", "fra1"]);
  });
});
