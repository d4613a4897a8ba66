// Local storage lives in the user's data folder and survives a restart, even
// for a value written just before the window closes, and for a change the
// page was still waiting to store when it closed.
import { afterAll, beforeAll, expect, it } from "vitest";
import { byPlaceholder, byText, Page } from "./page";
import { Driver } from "./webdriver";

const binary = process.env.QUORVELL_BIN!;
let driver: Driver;

beforeAll(async () => {
  driver = await Driver.start();
});

afterAll(() => driver?.stop());

it("keeps a value written just before the window closes", async () => {
  const value = `kept-${Date.now()}`;
  const first = await driver.newSession(binary);
  await first.waitFor("return document.readyState === 'complete'");
  await first.execute("localStorage.setItem('e2e-restart', arguments[0]);", [value]);
  await first.delete();

  const second = await driver.newSession(binary);
  try {
    await second.waitFor("return document.readyState === 'complete'");
    expect(await second.execute("return localStorage.getItem('e2e-restart');")).toBe(value);
  } finally {
    await second.delete();
  }
});

it("keeps a change made in the workspace just before the window closes", async () => {
  const page = await Page.open(driver);
  try {
    await page.openProject("My First Project");
    await page.click("//nav//button[.//*[contains(@class,'lucide-folder')]]");
    await page.click(byText("New Collection", "button"));
    // The page stores its changes after a short pause; the close comes first.
    const name = `Made at close ${Date.now()}`;
    await page.type(byPlaceholder("Collection Name..."), `${name}\uE007`);
    const storedNow = await page.execute<string>("return localStorage.getItem('quorvell-projects') || '';");
    expect(storedNow).not.toContain(name);
    await page.restart();
    const stored = JSON.parse((await page.storage())["quorvell-projects"]!);
    expect(stored[0].collections.map((c: { name: string }) => c.name)).toContain(name);
  } finally {
    await page.close();
  }
});
