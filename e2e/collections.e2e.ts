// Collections in the real program: a collection with a folder and a saved
// request that outlive a restart, and the collections file written and read
// back through the system's own file dialogs.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { withFileDialog } from "./desktop";
import type { FixtureServer } from "./fixtures/server";
import { byPlaceholder, byText, byTitle, type Page, setUpProgram } from "./page";

const scratch = process.env.QUORVELL_E2E_SCRATCH!;
let page: Page;
let server: FixtureServer;

setUpProgram("collections", { project: "My First Project" }, (started) => ({ page, server } = started));

const ENTER = "\uE007";
const folderRow = (name: string) => `//*[@data-testid='tree-item']/div[1][span[normalize-space(.)='${name}']]`;
const requestRow = (name: string) => `//*[normalize-space(text())='${name}']/ancestor::*[contains(@class,'group')][1]`;
const storedCollections = async () =>
  JSON.parse((await page.storage())["quorvell-projects"]!)[0].collections as {
    name: string;
    folders: { name: string }[];
  }[];

async function folderMenu(name: string, entry: string) {
  await page.hover(folderRow(name));
  await page.click(`${folderRow(name)}//*[@title='Menu']`);
  await page.click(`${folderRow(name)}//button[normalize-space(.)='${entry}']`);
}

async function openCollections() {
  await page.click("//nav//button[.//*[contains(@class,'lucide-folder')]]");
}

const manageCollections = (entry: string) => async () => {
  await page.click(byTitle("Manage Collections", "button"));
  await page.click(`//button[normalize-space(.)='${entry}']`);
};

describe("a collection", () => {
  it("holds a folder and a saved request that are there after a restart", async () => {
    await openCollections();
    await page.click(byText("New Collection", "button"));
    await page.type(byPlaceholder("Collection Name..."), `Road API${ENTER}`);
    await page.find(byText("Road API"));

    await folderMenu("Road API", "New Subfolder");
    await page.type("//*[@role='dialog'][@aria-label='New Folder']//input", `Users${ENTER}`);
    await page.find(byText("Users"));

    await page.type(byPlaceholder("URL..."), `${server.origin}/items?saved=1`);
    await folderMenu("Users", "Save Current");
    // The dialog offers a name made from the URL; the user types another.
    await page.fill("//input[@placeholder='e.g. Login API']", "List Items");
    await page.click(byText("Save to Collection", "button"));
    await page.find(requestRow("List Items"));
    await page.waitFor(
      `return JSON.parse(localStorage.getItem("quorvell-projects"))[0].collections[0]?.folders[0]?.requests[0]?.name === "List Items";`,
    );

    await page.restart();
    await page.openProject("My First Project");
    expect(await page.value(byPlaceholder("URL..."))).toBe("");
    await openCollections();
    await page.click(requestRow("List Items"));
    expect(await page.value(byPlaceholder("URL..."))).toBe(`${server.origin}/items?saved=1`);
    const [collection] = await storedCollections();
    expect(collection!.name).toBe("Road API");
    expect(collection!.folders.map((f) => f.name)).toEqual(["Users"]);
  });
});

describe("the collections file", () => {
  const file = path.join(scratch, "exported", "road-collections.json");

  it("is written where the save dialog says, in its two-space form", async () => {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    await withFileDialog(manageCollections("Export"), "ctrl+a", { type: file }, "Return");

    const notice = "//*[@role='status'][.//*[normalize-space(.)='Collection Exported']]";
    expect(await page.text(notice)).toContain(`Saved to ${file}`);
    const written = fs.readFileSync(file, "utf8");
    expect(written).toBe(JSON.stringify(await storedCollections(), null, 2));
  });

  it("brings deleted collections back when imported through the open dialog", async () => {
    const before = await storedCollections();
    await folderMenu("Road API", "Delete");
    await page.click(`//*[@role='dialog']${byText("Delete", "button")}`);
    await page.find(byText("Create your first collection"));
    // Storage is written after the change is drawn.
    await expect.poll(storedCollections).toEqual([]);

    await withFileDialog(manageCollections("Import"), "ctrl+l", "ctrl+a", { type: file }, "Return");

    await page.find("//*[@role='status'][.//*[normalize-space(.)='Collection Imported']]");
    await page.find(requestRow("List Items"));
    await expect.poll(storedCollections).toEqual(before);
  });
});
