// The fake web service for the loopback end-to-end files: its control API
// and bounded waits on what it received. The program must be a test build
// whose base address is http://127.0.0.1:PORT, with PORT in
// QUORVELL_FAKE_SERVICE_PORT.
import { afterAll, afterEach, beforeAll } from "vitest";
import { createFakeService, listen } from "../tools/fake-service/server.mjs";
import { Page, startDriver } from "./page";
import type { Driver } from "./webdriver";

export const servicePort = Number(process.env.QUORVELL_FAKE_SERVICE_PORT ?? "");
export const hasServicePort = Number.isInteger(servicePort) && servicePort > 0;
const base = `http://127.0.0.1:${servicePort}`;

export interface Seen {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: string;
  at: number;
  answeredAt?: number;
  abandonedAt?: number;
}

export async function control<T = unknown>(path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${base}${path}`, {
    method: body === undefined ? "GET" : "POST",
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return response.json() as Promise<T>;
}

export const received = async (route: string): Promise<Seen[]> =>
  (await control<Record<string, Seen[]>>("/__received"))[route]!;

// Bounded polling of a condition outside the page.
export async function eventually<T>(
  probe: () => T | Promise<T>,
  holds: (value: T) => boolean,
  what: string,
  limitMs = 30_000,
): Promise<T> {
  let value = await probe();
  for (let i = 0; i < limitMs / 100 && !holds(value); i++) {
    await new Promise((r) => setTimeout(r, 100));
    value = await probe();
  }
  if (!holds(value)) throw new Error(`${what} never held; last seen: ${JSON.stringify(value)}`);
  return value;
}

// The fake service and the program for one file: started before its first
// test, a picture of each failed test, and all of it closed after the last.
export function setUpServiceProgram(name: string, started: (page: Page) => void): void {
  let service: ReturnType<typeof createFakeService> | undefined;
  let driver: Driver | undefined;
  let page: Page | undefined;
  beforeAll(async () => {
    service = createFakeService();
    await listen(service, servicePort);
    driver = await startDriver(name);
    page = await Page.open(driver);
    started(page);
  });
  afterEach(async ({ task }) => {
    if (task.result?.state === "fail")
      await page?.screenshot(`failed-${task.name.replace(/\W+/g, "-")}.png`).catch(() => {});
  });
  afterAll(async () => {
    await page?.close();
    driver?.stop();
    await new Promise((r) => (service ? service.close(r) : r(undefined)));
  });
}
