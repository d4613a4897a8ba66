// Workspace files larger than local storage, imported through the open
// dialog of the real program: one that could not be kept is refused and
// changes nothing; one that fits only without its history comes in without
// it; one that fits is there after a restart. The room itself is measured.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { withFileDialog } from "./desktop";
import { byText, literal, type Page, setUpProgram } from "./page";

const scratch = process.env.QUORVELL_E2E_SCRATCH!;
let page: Page;

setUpProgram("import-wall", {}, (started) => ({ page } = started));

const SETTINGS = "//*[@role='region'][@aria-label='Settings']";
const selectFile = `${SETTINGS}//section[@aria-label='Data Portability']//button[normalize-space(.)='Select File']`;
const notice = (title: string) => `//*[@role='status'][.//*[normalize-space(.)=${literal(title)}]]`;
const storedProjects = async () =>
  JSON.parse((await page.storage())["quorvell-projects"]!) as Record<string, unknown>[];

const row = (key: string, value: string) => ({ key, value, enabled: true });
const saved = (id: string, body: string) => ({
  id,
  name: `Request ${id}`,
  method: "POST",
  url: `http://127.0.0.1/${id}`,
  headers: [row("Content-Type", "application/json")],
  params: [row("", "")],
  body,
  bodyType: "json",
  preRequestScript: "",
  postResponseScript: "",
});

function projectFile(name: string, project: Record<string, unknown>): string {
  const file = path.join(scratch, "import-wall", name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(
    file,
    JSON.stringify([{ environments: { "No Environment": {} }, activeEnv: "No Environment", ...project }], null, 2),
  );
  return file;
}

async function importFile(file: string) {
  if (!(await page.all(SETTINGS)).length) {
    await page.click(byText("Settings", "button"));
    await page.find(SETTINGS);
  }
  await withFileDialog(() => page.click(selectFile), "ctrl+l", "ctrl+a", { type: file }, "Return");
}

async function closeNotice(title: string) {
  await page.click(`${notice(title)}//button[@aria-label='Close notice']`);
  await page.gone(notice(title));
}

describe("importing a workspace larger than local storage", () => {
  it("refuses a 50 MB file with its size and the room there is, and changes nothing", async () => {
    // One project with 500 collections, each with a saved request of 100 kB.
    const body = JSON.stringify({ data: "d".repeat(100_000) });
    const collections = Array.from({ length: 500 }, (_, i) => ({
      id: `0.${i}`,
      name: `Collection ${i}`,
      requests: [saved(`r${i}`, body)],
      folders: [],
      isOpen: false,
    }));
    const file = projectFile("fifty.json", { id: "huge", name: "Huge Project", collections, history: [] });
    expect(fs.statSync(file).size).toBeGreaterThan(50_000_000);
    const before = await page.storage();

    await importFile(file);
    const text = await page.text(notice("Import Failed"));
    expect(text).toMatch(/The imported workspace would take 5\d\.\d MB of local storage even without history/);
    expect(text).toContain(
      "Quorvell has room for 5.2 MB there, so it would be lost when the program closes. Nothing was imported.",
    );
    await page.screenshot("import-refused-notice.png");
    expect(await page.storage()).toEqual(before);
    expect(await page.all(byText("Huge Project"))).toEqual([]);
    await closeNotice("Import Failed");
    // Reading, parsing and measuring 50 MB takes a while on a busy machine.
  }, 180_000);

  it("imports a file that fits only without its history without it, and says so", async () => {
    const history = Array.from({ length: 6 }, (_, i) => ({
      ...saved(`h${i}`, ""),
      timestamp: 1_700_000_000_000 - i,
      response: { status: 200, body: "a".repeat(1024 * 1024), headers: {}, time: "1ms", size: "1024.00 KB" },
    }));
    const collections = [{ id: "0.1", name: "Bare API", requests: [saved("b1", "{}")], folders: [], isOpen: true }];
    const file = projectFile("history.json", { id: "bare", name: "Bare Project", collections, history });

    await importFile(file);
    expect(await page.text(notice("Workspace Imported"))).toContain(
      "Successfully imported 1 projects without their history, which would not fit in local storage.",
    );
    await closeNotice("Workspace Imported");
    await expect
      .poll(async () => (await storedProjects()).map((p) => p.name))
      .toEqual(["My First Project", "Bare Project"]);

    await page.restart();
    const [, bare] = await storedProjects();
    // The imported records are made whole, so they hold more fields than the file.
    expect(bare).toMatchObject({ id: "bare", name: "Bare Project", history: [], collections });
  });

  it("imports a file that fits whole, and it is there after a restart", async () => {
    const collections = [{ id: "0.2", name: "Whole API", requests: [saved("w1", "{}")], folders: [], isOpen: true }];
    const history = [
      {
        ...saved("wh1", ""),
        timestamp: 1_700_000_000_000,
        response: { status: 200, body: "ok", headers: {}, time: "1ms", size: "0.00 KB" },
      },
    ];
    const file = projectFile("whole.json", { id: "whole", name: "Whole Project", collections, history });

    await importFile(file);
    expect(await page.text(notice("Workspace Imported"))).toContain("Successfully imported 1 projects.");
    await expect.poll(async () => (await storedProjects()).map((p) => p.name)).toContain("Whole Project");

    await page.restart();
    const whole = (await storedProjects()).find((p) => p.name === "Whole Project")!;
    expect(whole).toMatchObject({ id: "whole", collections, history });
  });
});

describe("the room in local storage", () => {
  // The longest value the engine takes under the project list's key beside
  // what is stored now, found by halving; the figures go into the README.
  it("is 5 MiB an origin, one byte a Latin-1 character and two for any other", async () => {
    const room = await page.execute<{ latin1: number; wide: number; others: number }>(`
      const key = "quorvell-room-probe";
      const fits = (length, unit) => {
        try {
          localStorage.setItem(key, unit.repeat(length));
          return true;
        } catch (e) {
          return false;
        } finally {
          localStorage.removeItem(key);
        }
      };
      const longest = (unit) => {
        let low = 0, high = 6 * 1024 * 1024;
        while (high - low > 1) {
          const middle = Math.floor((low + high) / 2);
          if (fits(middle, unit)) low = middle; else high = middle;
        }
        return low;
      };
      let others = 0;
      for (let i = 0; i < localStorage.length; i++) {
        const name = localStorage.key(i);
        others += name.length + localStorage.getItem(name).length;
      }
      return { latin1: longest("x"), wide: longest("\\u20ac"), others };`);
    const key = "quorvell-room-probe".length;
    console.log(
      `local storage room: ${room.latin1} Latin-1 characters, ${room.wide} others, beside ${room.others} stored`,
    );
    expect(room.latin1 + key + room.others).toBe(5 * 1024 * 1024);
    // The key is Latin-1 and counts a byte a character; the value two.
    expect(5 * 1024 * 1024 - (2 * room.wide + key + room.others)).toBeLessThan(2);
  });
});
