// Shared files in the real program, through its own file dialogs: requests
// that share an id, or have none, each take their own edits, before and
// after a restart; values nested past the limit are refused with a notice
// that names it, and the workspace still exports.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { withFileDialog } from "./desktop";
import { byPlaceholder, byTitle, literal, type Page, setUpProgram } from "./page";

const scratch = path.join(process.env.QUORVELL_E2E_SCRATCH!, "imported-records");
let page: Page;

setUpProgram("imported-records", { project: "My First Project" }, (started) => ({ page } = started));

const notice = (title: string) => `//*[@role='status'][.//*[normalize-space(.)=${literal(title)}]]`;
const requestRow = (name: string) => `//*[normalize-space(text())='${name}']/ancestor::*[contains(@class,'group')][1]`;
const storedProjects = async () =>
  JSON.parse((await page.storage())["quorvell-projects"]!) as {
    collections: { requests: { id: string; name: string; url: string }[] }[];
    environments?: Record<string, Record<string, unknown>>;
  }[];

function writeFile(name: string, text: string): string {
  fs.mkdirSync(scratch, { recursive: true });
  const file = path.join(scratch, name);
  fs.writeFileSync(file, text);
  return file;
}

async function closeNotice(title: string) {
  await page.click(`${notice(title)}//button[@aria-label='Close notice']`);
  await page.gone(notice(title));
}

describe("requests that share an id or have none", () => {
  const request = (name: string, id?: string) => ({
    ...(id === undefined ? {} : { id }),
    name,
    method: "GET",
    url: `/${name}`,
    headers: [],
    params: [],
    body: "",
    bodyType: "json",
  });

  it("each take their own edits from a collections file, and again after a restart", async () => {
    const file = writeFile(
      "shared.json",
      JSON.stringify([
        { id: "0.1", name: "A", requests: [request("one", "rShared")], folders: [], isOpen: true },
        { id: "0.2", name: "B", requests: [request("two", "rShared"), request("none")], folders: [], isOpen: true },
      ]),
    );
    await page.click("//nav//button[.//*[contains(@class,'lucide-folder')]]");
    await withFileDialog(
      async () => {
        await page.click(byTitle("Manage Collections", "button"));
        await page.click("//button[normalize-space(.)='Import']");
      },
      "ctrl+l",
      "ctrl+a",
      { type: file },
      "Return",
    );
    await closeNotice("Collection Imported");
    const urls = async () => (await storedProjects())[0].collections.map((c) => c.requests.map((r) => r.url));

    for (const [name, typed] of [
      ["two", "/two/typed"],
      ["none", "/none/typed"],
    ]) {
      await page.click(requestRow(name!));
      await page.type(byPlaceholder("URL..."), "/typed");
      await expect.poll(urls).toEqual([["/one"], ["/two/typed", name === "none" ? typed : "/none"]]);
    }
    const ids = (await storedProjects())[0].collections.flatMap((c) => c.requests.map((r) => r.id));
    expect(ids[0]).toBe("rShared");
    expect(new Set(ids).size).toBe(3);

    await page.restart();
    await page.openProject("My First Project");
    await page.click("//nav//button[.//*[contains(@class,'lucide-folder')]]");
    await page.click(requestRow("one"));
    await page.type(byPlaceholder("URL..."), "/again");
    await expect.poll(urls).toEqual([["/one/again"], ["/two/typed", "/none/typed"]]);
  });
});

describe("values nested deeper than a file may hold", () => {
  const SETTINGS = "//*[@role='region'][@aria-label='Settings']";
  const card = (label: string) =>
    `${SETTINGS}//section[@aria-label='Data Portability']//button[normalize-space(.)=${literal(label)}]`;
  const nested = (levels: number) => "[".repeat(levels) + '"x"' + "]".repeat(levels);
  const workspaceWith = (value: string) =>
    `[{"id":"deep","name":"Deep","collections":[],"history":[],"environments":{"Dev":{"deep":${value}}}}]`;

  it("are refused on import with a notice naming the limit, and the workspace still exports", async () => {
    const before = await storedProjects();
    await page.click("//nav//button[.//*[contains(@class,'lucide-settings')]]");
    await page.find(SETTINGS);
    for (const [name, value, text] of [
      [
        "deep.json",
        nested(101),
        'The selected file holds a value nested more than 100 levels deep (the variable "deep" of the environment "Dev" in the project "Deep"); Quorvell keeps values at most 100 levels deep.',
      ],
      [
        "deeper.json",
        nested(100_000),
        "The selected file is nested more than 10,000 levels deep; Quorvell keeps folders and values at most 100 levels deep.",
      ],
    ]) {
      const file = writeFile(name!, workspaceWith(value!));
      await withFileDialog(() => page.click(card("Select File")), "ctrl+l", "ctrl+a", { type: file }, "Return");
      expect(await page.text(notice("Import Failed"))).toContain(text);
      await closeNotice("Import Failed");
    }
    expect(await storedProjects()).toEqual(before);

    // A value at the limit comes in, and goes out again in the file.
    const fits = writeFile("fits.json", workspaceWith(nested(100)));
    await withFileDialog(() => page.click(card("Select File")), "ctrl+l", "ctrl+a", { type: fits }, "Return");
    await closeNotice("Workspace Imported");
    const out = path.join(scratch, "out.json");
    await withFileDialog(() => page.click(card("Download JSON")), "ctrl+a", { type: out }, "Return");
    expect(await page.text(notice("Workspace Exported"))).toContain(out);
    const written = JSON.parse(fs.readFileSync(out, "utf8"));
    expect(written.at(-1).environments.Dev.deep).toEqual(JSON.parse(nested(100)));
  });
});
