// Local storage lives in the user's data folder and survives a restart, even
// for a value written just before the window closes.
import { afterAll, beforeAll, expect, it } from "vitest";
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
