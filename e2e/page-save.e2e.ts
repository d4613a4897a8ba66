// The project list keeps being saved across restarts of the real program,
// whatever the stored list holds: a large list with values the page does not
// understand, or a text that does not parse at all and leaves no room in
// local storage for a copy of itself.
import fs from "node:fs";
import path from "node:path";
import { expect, it } from "vitest";
import { byPlaceholder, byText, literal, type Page, setUpProgram } from "./page";

let page: Page;

setUpProgram("page-save", {}, (started) => ({ page } = started));

const dataFolder = () => path.join(process.env.XDG_DATA_HOME!, "quorvell");

// Replaces the whole local storage of the page with `stored` and starts the
// program again on it. What the page still waits to store is stored first,
// so the close has nothing left to write over the seed (on a busy machine a
// write may still wait for its quiet moment).
async function startWith(stored: Record<string, string>) {
  await page.waitFor("return localStorage.getItem('quorvell-projects') !== null");
  await page.execute(
    "window.__quorvellFlush?.(); localStorage.clear(); for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);",
    [stored],
  );
  await page.restart();
}

async function createProject(name: string) {
  await page.click(byText("Create Project", "button"));
  await page.type(byPlaceholder("e.g. API Docs"), `${name}\uE007`);
  await page.find(byPlaceholder("URL..."));
}

const homeProject = (name: string) => `//*[@data-testid='home-project'][.//*[normalize-space(.)=${literal(name)}]]`;

const storedNames = async () =>
  (JSON.parse((await page.storage())["quorvell-projects"] ?? "[]") as { name: string }[]).map((p) => p.name);

// Notices that say a list was not written or not kept.
const failureNotices = () => page.all(`${byText("Could not save")} | ${byText("Project list not kept")}`);

it("a 3 MB list with a variable holding an object is saved on after two starts", async () => {
  const answer = "a".repeat(300_000);
  const history = Array.from({ length: 10 }, (_, i) => ({
    id: `h${i}`,
    name: `GET ${i}`,
    method: "GET",
    url: `http://127.0.0.1:9/${i}`,
    timestamp: 1_700_000_000_000 + i,
    response: { status: 200, body: answer, headers: {}, time: "1ms", size: "292.97 KB" },
  }));
  const list = [
    {
      id: "big",
      name: "Big",
      collections: [],
      history,
      environments: { "No Environment": {}, Dev: { account: { id: 7 } } },
      activeEnv: "Dev",
    },
  ];
  const text = JSON.stringify(list);
  expect(text.length).toBeGreaterThan(3_000_000);
  await startWith({ "quorvell-projects": text });
  await page.find(homeProject("Big"));
  await createProject("Made after the big list");
  await page.waitFor("return (localStorage.getItem('quorvell-projects') || '').includes('Made after the big list')");
  expect(await failureNotices()).toEqual([]);

  await page.restart();
  expect(await storedNames()).toEqual(["Big", "Made after the big list"]);
  await page.find(homeProject("Made after the big list"));
  expect(await failureNotices()).toEqual([]);
  expect(await page.storage()).not.toHaveProperty("quorvell-projects-backup");
});

it("a list that does not parse, with no room beside it, is kept in a file named in the notice", async () => {
  const unreadable = `[{"id":"lost","name":"Lost"${" ".repeat(3_000_000)}`;
  const before = new Set(fs.readdirSync(dataFolder()));
  await startWith({ "quorvell-projects": unreadable });
  const notice = await page.text(`//*[contains(text(), ${literal("A copy of it is kept in the file")})]`);
  const kept = fs.readdirSync(dataFolder()).filter((name) => !before.has(name));
  expect(kept).toEqual([expect.stringMatching(/^quorvell-projects-unreadable-\d{8}T\d{6}\.\d{3}Z\.json$/)]);
  const file = path.join(dataFolder(), kept[0]!);
  expect(notice).toContain(file);
  expect(fs.readFileSync(file, "utf8")).toBe(unreadable);

  await createProject("Made after the broken list");
  expect(await storedNames()).toEqual(["Made after the broken list"]);
  expect(await failureNotices()).toEqual([]);
  await page.restart();
  expect(await storedNames()).toEqual(["Made after the broken list"]);
  expect(await page.storage()).not.toHaveProperty("quorvell-projects-backup");
});
