import type { NativeBridge } from "./bridge";
import { relaunch } from "./process";
import { check, type DownloadEvent } from "./updater";

// A shell whose update service found version 0.2.0 and sends `events` on the
// download's channel before it answers.
function fakeShell(
  events: unknown[],
  found: unknown = { rid: 7, version: "0.2.0", currentVersion: "0.1.0", body: null, date: null, rawJson: {} },
) {
  const handlers = new Map<string, (payload: unknown) => void>();
  const calls: Array<[string, object | undefined]> = [];
  const shell: NativeBridge = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === "plugin:updater|check") return found;
      if (cmd === "plugin:updater|download_and_install") {
        const channel = (args as { onEvent?: string }).onEvent;
        for (const event of events) if (channel) handlers.get(channel)?.(event);
        return null;
      }
      if (cmd === "plugin:process|restart" || cmd === "plugin:resources|close") return null;
      throw `Command ${cmd} not found`;
    },
    listen: async (event, handler) => {
      handlers.set(event, handler);
      return 1;
    },
    unlisten: async (event) => {
      handlers.delete(event);
    },
  };
  window.__QUORVELL__ = shell;
  return { calls, handlers };
}

afterEach(() => {
  delete window.__QUORVELL__;
});

it("answers null when the feed has no newer version", async () => {
  fakeShell([], null);
  expect(await check()).toBeNull();
});

it("wraps what the service found as an update, notes and date absent as null", async () => {
  fakeShell([], { rid: 3, version: "0.2.0", currentVersion: "0.1.0", rawJson: { version: "0.2.0" } });
  expect(await check()).toMatchObject({
    available: true,
    version: "0.2.0",
    body: null,
    date: null,
    currentVersion: "0.1.0",
    rawJson: { version: "0.2.0" },
  });
});

it("passes the download's progress on, drops what is not progress, and stops listening", async () => {
  const { calls, handlers } = fakeShell([
    { event: "Started", data: { contentLength: null } },
    { event: "Progress", data: { chunkLength: 512 } },
    { event: "Bogus" },
    "junk",
    { event: "Finished" },
  ]);
  const update = (await check())!;
  const seen: DownloadEvent[] = [];
  await update.downloadAndInstall((event) => seen.push(event));
  expect(seen).toEqual([
    { event: "Started", data: { contentLength: null } },
    { event: "Progress", data: { chunkLength: 512 } },
    { event: "Finished" },
  ]);
  const [, args] = calls.find(([cmd]) => cmd === "plugin:updater|download_and_install")!;
  expect(args).toEqual({ rid: 7, onEvent: expect.stringMatching(/^updater-progress-/) });
  expect(handlers.size).toBe(0);
});

it("installs without a channel when nobody listens, then restarts", async () => {
  const { calls } = fakeShell([]);
  await (await check())!.downloadAndInstall();
  await relaunch();
  expect(calls.slice(1)).toEqual([
    ["plugin:updater|download_and_install", { rid: 7 }],
    ["plugin:process|restart", {}],
  ]);
});

it("lets the service forget the update by its id", async () => {
  const { calls } = fakeShell([]);
  await (await check())!.close();
  expect(calls.slice(1)).toEqual([["plugin:resources|close", { rid: 7 }]]);
});
