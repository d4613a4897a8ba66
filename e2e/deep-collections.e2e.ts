// Collections nested far deeper than anyone builds by hand, in the real
// program: a stored list of 4,000 levels still opens in the side panel and is
// kept whole, a file of 4,000 levels is refused on import, and folders that a
// file brings without an id are renamed and deleted one at a time.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { withFileDialog } from "./desktop";
import { byText, byTitle, type Page, setUpProgram } from "./page";

const scratch = process.env.QUORVELL_E2E_SCRATCH!;
let page: Page;

setUpProgram("deep-collections", {}, (started) => ({ page } = started));

const LEVELS = 4000;

// The text of one collection of `levels` open levels, each holding a request.
// Written by hand: Node's JSON.stringify recurses and runs out of stack here.
function nestedCollections(levels: number): string {
  let text = "";
  for (let level = levels; level >= 1; level--) {
    const request = `{"id":"r${level}","name":"request ${level}","method":"GET","url":"/level/${level}","bodyType":"json"}`;
    text = `{"id":"0.${level}","name":"level ${level}","isOpen":true,"folders":[${text}],"requests":[${request}]}`;
  }
  return `[${text}]`;
}

const folderRow = (name: string) => `//*[@data-testid='tree-item']/div[1][span[normalize-space(.)='${name}']]`;
const notice = (title: string) => `//*[@role='status'][.//*[normalize-space(.)='${title}']]`;

// How deep the stored collections of the first project go, counted in the
// engine without recursion.
const storedDepth = () =>
  page.execute<number>(`
    window.__quorvellFlush?.();
    let depth = 0;
    for (let at = JSON.parse(localStorage.getItem("quorvell-projects"))[0].collections; at.length > 0; at = at[0].folders) depth++;
    return depth;`);

const PANEL = `document.querySelector("[data-testid='side-panel'] [data-scroll-area]")`;

// Scrolls the side panel from its top a half view at a time, waiting for
// each frame, until a row matches `xpath` (or to the bottom when none is
// given). Answers the names of the folders drawn on the way and whether the
// row was found; the panel stays where it stopped.
const scrollThrough = (xpath = "") =>
  page.executeAsync<{ names: string[]; found: boolean }>(
    `
    const [xpath, done] = arguments;
    const panel = ${PANEL};
    const names = new Set();
    const found = () => xpath !== "" && document.evaluate(xpath, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue !== null;
    panel.scrollTop = 0;
    const step = (left) => requestAnimationFrame(() => setTimeout(() => {
      for (const row of panel.querySelectorAll("[data-testid='tree-item'] > div > span.truncate")) names.add(row.textContent);
      const end = panel.scrollTop + panel.clientHeight >= panel.scrollHeight - 1;
      if (found() || end || left === 0) return done({ names: [...names], found: found() });
      panel.scrollTop += panel.clientHeight / 2;
      step(left - 1);
    }, 0));
    step(1000);`,
    [xpath],
  );

const scrollToTop = () => page.execute(`${PANEL}.scrollTop = 0;`);

async function openCollections() {
  await page.click("//nav//button[.//*[contains(@class,'lucide-folder')]]");
}

async function folderMenu(name: string, entry: string) {
  await page.hover(folderRow(name));
  await page.click(`${folderRow(name)}//*[@title='Menu']`);
  await page.click(`${folderRow(name)}//button[normalize-space(.)='${entry}']`);
}

const manageCollections = (entry: string) => async () => {
  await page.click(byTitle("Manage Collections", "button"));
  await page.click(`//button[normalize-space(.)='${entry}']`);
};

describe("a stored list nested 4,000 levels deep", () => {
  it("opens in the Collections panel with its first 100 levels and stays whole in storage", async () => {
    await page.execute("window.__quorvellFlush?.(); localStorage.setItem('quorvell-projects', arguments[0]);", [
      `[{"id":"deep","name":"Deep","collections":${nestedCollections(LEVELS)},"history":[]}]`,
    ]);
    await page.reload();
    await page.click(`//*[@data-testid='home-project'][.//*[normalize-space(.)='Deep']]`);
    await openCollections();
    // Only the rows near the view are drawn: the first levels at once, the
    // deepest ones once scrolled to.
    await page.find(folderRow("level 1"));
    expect((await page.all("//*[@data-testid='tree-item']")).length).toBeLessThan(100);
    const { names } = await scrollThrough();
    expect(new Set(names)).toEqual(new Set(Array.from({ length: 100 }, (_, i) => `level ${i + 1}`)));
    expect((await scrollThrough(byText("1 folder nested too deep to show"))).found).toBe(true);
    await page.find(folderRow("level 100"));
    await scrollToTop();

    // A change near the top stores the list again, every level of it.
    await page.click(folderRow("level 2"));
    await page.gone(folderRow("level 3"));
    await page.waitFor(
      `return JSON.parse(localStorage.getItem("quorvell-projects"))[0].collections[0].folders[0].isOpen === false;`,
    );
    expect(await storedDepth()).toBe(LEVELS);
    await page.click(folderRow("level 2"));
    expect((await scrollThrough(folderRow("level 100"))).found).toBe(true);
    await scrollToTop();
  });

  it("refuses a collections file of 4,000 levels with a notice that names the limit, and keeps the collections", async () => {
    const file = path.join(scratch, "deep-collections.json");
    fs.writeFileSync(file, nestedCollections(LEVELS));
    await withFileDialog(manageCollections("Import"), "ctrl+l", "ctrl+a", { type: file }, "Return");
    const text = await page.text(notice("Import Failed"));
    expect(text).toContain("nested more than 100 levels deep");
    expect(await storedDepth()).toBe(LEVELS);
    await scrollToTop();
    await page.find(folderRow("level 1"));
  });
});

describe("folders imported without an id", () => {
  it("are renamed and deleted one at a time", async () => {
    const file = path.join(scratch, "no-ids.json");
    fs.writeFileSync(file, JSON.stringify([{ name: "Twin", folders: [{ name: "Inner" }] }, { name: "Twin" }]));
    await withFileDialog(manageCollections("Import"), "ctrl+l", "ctrl+a", { type: file }, "Return");
    await page.find(notice("Collection Imported"));

    await folderMenu("Twin", "Rename");
    await page.fill("//*[@role='dialog']//input", "Renamed\uE007");
    await page.find(folderRow("Renamed"));
    await folderMenu("Twin", "Delete");
    await page.click(`//*[@role='dialog']${byText("Delete", "button")}`);
    await page.gone(folderRow("Twin"));

    const stored = await page.execute<{ id: unknown; name: string }[]>(
      `window.__quorvellFlush?.(); return JSON.parse(localStorage.getItem("quorvell-projects"))[0].collections;`,
    );
    expect(stored.map((f) => f.name)).toEqual(["Renamed"]);
    expect(stored[0].id).toMatch(/^0\.\d+$/);
  });
});
