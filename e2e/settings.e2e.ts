// The settings screen in the real program: a mode, a theme and the method
// casing chosen there are there after a restart, its navigation scrolls the
// pane, and the workspace file goes out through the system's save dialog and
// comes back through its open dialog.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { withFileDialog } from "./desktop";
import { byText, literal, type Page, setUpProgram } from "./page";

const scratch = process.env.QUORVELL_E2E_SCRATCH!;
let page: Page;

setUpProgram("settings", {}, (started) => ({ page } = started));

const SETTINGS = "//*[@role='region'][@aria-label='Settings']";
const section = (title: string) => `${SETTINGS}//section[@aria-label=${literal(title)}]`;
const card = (title: string, label: string) => `${section(title)}//button[normalize-space(.)=${literal(label)}]`;
const marked = (title: string) =>
  page.execute<string[]>(
    `return [...document.querySelector('section[aria-label="' + arguments[0] + '"]').querySelectorAll('button[aria-pressed="true"]')]
       .map((button) => button.textContent);`,
    [title],
  );
const rootClasses = () => page.execute<string[]>("return [...document.documentElement.classList];");
const token = (name: string) =>
  page.execute<string>(`return getComputedStyle(document.documentElement).getPropertyValue('${name}').trim();`);
const activityButton = (icon: string) => `//nav//button[.//*[contains(@class,'lucide-${icon}')]]`;
const notice = (title: string) => `//*[@role='status'][.//*[normalize-space(.)=${literal(title)}]]`;
const storedProjects = async () =>
  JSON.parse((await page.storage())["quorvell-projects"]!) as Record<string, unknown>[];

async function openFromHome() {
  await page.click(byText("Settings", "button"));
  await page.find(SETTINGS);
}

async function closeSettings() {
  await page.click("//button[@aria-label='Close settings']");
  await page.gone(SETTINGS);
}

describe("choices on the settings screen", () => {
  it("a mode, a theme and the casing chosen there are there after a restart", async () => {
    await openFromHome();
    expect(await marked("Interface Mode")).toEqual(["System"]);
    expect(await marked("Theme & Accents")).toEqual(["Lime"]);
    expect(await marked("HTTP Method Display")).toEqual(["UPPERCASE"]);

    await page.click(card("Interface Mode", "Dark Grey"));
    await page.click(card("Theme & Accents", "Rose"));
    await page.click(card("HTTP Method Display", "lowercase"));
    const classes = await rootClasses();
    expect(classes).toEqual(expect.arrayContaining(["dark-grey", "theme-rose"]));
    expect(classes).not.toContain("light");
    expect(await token("--background")).toBe("240 4% 16%");
    const stored = await page.storage();
    expect(stored["quorvell-theme-mode"]).toBe("dark-grey");
    expect(stored["quorvell-theme"]).toBe('{"name":"Rose","class":"theme-rose","color":"#f43f5e"}');
    expect(stored["quorvell-casing"]).toBe("lower");

    await page.restart();
    // The classes are set by an effect after the first render, which a busy
    // machine may run after the page counts as ready.
    await page.waitFor("return document.documentElement.classList.contains('theme-rose')");
    expect(await rootClasses()).toEqual(expect.arrayContaining(["dark-grey", "theme-rose"]));
    expect(await token("--background")).toBe("240 4% 16%");
    expect(await token("--primary")).toBe("346 84% 61%");
    await openFromHome();
    expect(await marked("Interface Mode")).toEqual(["Dark Grey"]);
    expect(await marked("Theme & Accents")).toEqual(["Rose"]);
    expect(await marked("HTTP Method Display")).toEqual(["lowercase"]);
    await closeSettings();
    expect(await page.text("//button[@aria-haspopup='listbox'][.//*[contains(@class,'lucide-chevron-down')]]")).toBe(
      "get",
    );
  });

  it("a navigation entry scrolls the pane so its section's heading shows", async () => {
    await page.click(activityButton("settings"));
    await page.find(SETTINGS);
    const pane = "//*[@data-testid='settings-pane']";
    // The section's distance from the pane's top with the pane at its top, so
    // the section's heading shows 40 pixels below the pane's top edge; the
    // pane stops at its end when the section lies too near it.
    const target = await page.execute<number>(`
      const pane = document.querySelector('[data-testid="settings-pane"]');
      const distance = document.getElementById("requests").getBoundingClientRect().top - pane.getBoundingClientRect().top;
      return Math.min(distance - 40, pane.scrollHeight - pane.clientHeight);`);
    expect(target).toBeGreaterThan(0);
    await page.click(`${SETTINGS}//button[normalize-space(.)='Requests']`);
    await page.waitFor(
      `return Math.abs(document.querySelector('[data-testid="settings-pane"]').scrollTop - ${target}) < 1;`,
    );
    expect(await page.execute("return document.querySelector('[aria-current=\"true\"]').textContent;")).toBe(
      "Requests",
    );
    await page.find(`${pane}//*[normalize-space(.)='Global Headers']`);
    const headingBelowPaneTop = await page.execute<boolean>(`
      const pane = document.querySelector('[data-testid="settings-pane"]');
      const heading = document.getElementById("requests").querySelector("h2, h3");
      return heading.getBoundingClientRect().top >= pane.getBoundingClientRect().top;`);
    expect(headingBelowPaneTop).toBe(true);
    await page.screenshot("settings-requests.png");
    await closeSettings();
  });
});

describe("the workspace file", () => {
  const file = path.join(scratch, "settings-exported", "road-workspace.json");
  const row = (key: string, value: string) => ({ key, value, enabled: true });
  const request = {
    method: "POST",
    url: "http://127.0.0.1:9/items",
    headers: [row("Accept", "*/*")],
    params: [row("page", "2")],
    body: '{"a":1}',
    bodyType: "json",
    formData: [row("", "")],
    urlEncoded: [row("", "")],
    preRequestScript: "",
    postResponseScript: "",
  };
  const roadTrip = {
    id: "road12345",
    name: "Road Trip",
    collections: [
      {
        id: "0.25",
        name: "Road API",
        requests: [{ ...request, id: "req000001", name: "List Items" }],
        folders: [{ id: "0.5", name: "Users", requests: [], folders: [], isOpen: true }],
        isOpen: true,
      },
    ],
    history: [
      {
        ...request,
        id: "his000001",
        timestamp: 1700000000000,
        response: {
          status: 201,
          body: '{\n  "id": 7\n}',
          headers: { "content-type": "application/json" },
          time: "3ms",
          size: "0.01 KB",
        },
      },
    ],
    environments: { "No Environment": {}, Staging: { host: "staging.test" } },
    activeEnv: "Staging",
    owner: "road-team",
  };
  let exported: Record<string, unknown>[];

  it("is written where the save dialog says, in its two-space form", async () => {
    // What the page waits to store is stored first, so it cannot overwrite
    // the seeded list when the page goes away.
    const [first] = await storedProjects();
    await page.execute("localStorage.setItem('quorvell-projects', arguments[0]);", [JSON.stringify([first, roadTrip])]);
    await page.reload();
    exported = await storedProjects();
    expect(exported.map((p) => p.name)).toEqual(["My First Project", "Road Trip"]);

    fs.mkdirSync(path.dirname(file), { recursive: true });
    await openFromHome();
    await withFileDialog(
      () => page.click(card("Data Portability", "Download JSON")),
      "ctrl+a",
      { type: file },
      "Return",
    );

    expect(await page.text(notice("Workspace Exported"))).toContain(`Saved to: ${file}`);
    // The notice lies over the import card's button.
    await page.click(`${notice("Workspace Exported")}//button[@aria-label='Close notice']`);
    await page.gone(notice("Workspace Exported"));
    expect(fs.readFileSync(file, "utf8")).toBe(JSON.stringify(exported, null, 2));
    expect(JSON.parse(fs.readFileSync(file, "utf8"))[1]).toEqual(roadTrip);
  });

  it("brings a deleted project back with its collections and environments through the open dialog", async () => {
    await closeSettings();
    await page.click(activityButton("box"));
    const roadCard = `//*[@data-testid='project-card'][.//*[normalize-space(.)='Road Trip']]`;
    await page.hover(roadCard);
    await page.click(`${roadCard}//button[@aria-label='Delete project']`);
    await page.click(`//*[@role='dialog']${byText("Delete", "button")}`);
    await page.gone(roadCard);
    await expect.poll(async () => (await storedProjects()).map((p) => p.name)).toEqual(["My First Project"]);

    await page.click(activityButton("settings"));
    await withFileDialog(
      () => page.click(card("Data Portability", "Select File")),
      "ctrl+l",
      "ctrl+a",
      { type: file },
      "Return",
    );

    expect(await page.text(notice("Workspace Imported"))).toContain("Successfully imported 2 projects.");
    // The project that is still there keeps its id; its copy from the file
    // gets a new one, and the deleted project comes back as it was.
    const [kept, copy, back] = await storedProjects();
    expect(kept).toEqual(exported[0]);
    expect(copy).toEqual({ ...exported[0], id: expect.not.stringMatching(/^default-project$/) });
    expect(back).toEqual(roadTrip);

    await closeSettings();
    await page.click(activityButton("box"));
    await page.click(roadCard);
    await page.click(activityButton("folder"));
    await page.find(byText("Road API"));
    await page.find(byText("Users"));
    await page.find("//*[@data-testid='request-row'][.//*[normalize-space(text())='List Items']]");
    await page.click(activityButton("globe"));
    await page.waitFor(
      `return [...document.querySelectorAll('[data-testid="side-panel"] input')].some((input) => input.value === "staging.test");`,
    );
  });
});
