// The shell services the page calls, with the real GTK dialogs driven by keys.
import fs from "node:fs";
import path from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { pressKeys, waitForWindows } from "./desktop";
import { ownProgramPid, setUpProgram } from "./page";
import { INVOKE, type Session } from "./webdriver";

const scratch = process.env.QUORVELL_E2E_SCRATCH!;

let session: Session;
let pid: number;
let mainWindow: string;

setUpProgram("services", {}, (started) => (session = started.page.session));

beforeAll(async () => {
  pid = ownProgramPid();
  [mainWindow] = await waitForWindows(pid, 1);
});

type Settled = { ok: boolean; value?: unknown; error?: unknown };

// Answers the one dialog that opened over the main window with keys.
async function answerDialog(...keys: string[]) {
  const windows = await waitForWindows(pid, 2);
  const dialog = windows.find((w) => w !== mainWindow)!;
  pressKeys(dialog, ...keys);
  await waitForWindows(pid, 1);
}

describe("refusals", () => {
  it.each([
    ["plugin:deep-link|get_current", "Command plugin:deep-link|get_current not allowed by ACL"],
    ["plugin:window|close", "Command plugin:window|close not allowed by ACL"],
    ["plugin:fs|scope-app-index", "Command scope-app-index not found"],
    [
      "plugin:opener|open_url",
      "invalid args `url` for command `plugin:opener|open_url`: command plugin:opener|open_url missing required key url",
    ],
  ])("%s is refused with its text", async (cmd, text) => {
    const answer = await session.executeAsync<Settled>(INVOKE, [cmd, {}]);
    expect(answer).toEqual({ ok: false, error: text, type: "string" });
  });

  it("refuses a file outside the reach and an address outside the opener's scope", async () => {
    const outside = path.join(scratch, "never-picked.json");
    const write = await session.executeAsync<Settled>(INVOKE, [
      "plugin:fs|write_text_file",
      { path: outside, data: "x" },
    ]);
    expect(write.error).toBe(`forbidden path: ${outside}`);
    expect(fs.existsSync(outside)).toBe(false);
    const open = await session.executeAsync<Settled>(INVOKE, ["plugin:opener|open_url", { url: "file:///etc/passwd" }]);
    expect(open.error).toBe("Not allowed to open url file:///etc/passwd");
  });
});

describe("dialogs", () => {
  it("shows the page's alert as a message box without holding the page", async () => {
    expect(await session.execute("alert('Copied as cURL'); return 'went on';")).toBe("went on");
    await answerDialog("Return");
  });

  it("answers the page's confirm with the box's choice", async () => {
    const pending = session.executeAsync<boolean>(
      "const done = arguments[0]; confirm('Delete it?').then(done, (e) => done('error: ' + e));",
    );
    await answerDialog("Return");
    expect(await pending).toBe(true);
  });

  it("writes a file chosen in the save dialog atomically and reads it back", async () => {
    const folder = path.join(scratch, "elsewhere");
    fs.mkdirSync(folder, { recursive: true });
    const chosen = path.join(folder, "quorvell-collections.json");
    const picked = session.executeAsync<Settled>(INVOKE, [
      "plugin:dialog|save",
      { options: { defaultPath: chosen, filters: [{ name: "JSON", extensions: ["json"] }] } },
    ]);
    await answerDialog("Return");
    expect(await picked).toEqual({ ok: true, value: chosen });

    const text = JSON.stringify([{ id: "1", name: "Café" }], null, 2);
    const write = await session.executeAsync<Settled>(INVOKE, [
      "plugin:fs|write_text_file",
      { path: chosen, data: text },
    ]);
    expect(write).toEqual({ ok: true, value: null });
    expect(fs.readFileSync(chosen, "utf8")).toBe(text);
    expect(fs.readdirSync(folder)).toEqual(["quorvell-collections.json"]);
    const read = await session.executeAsync<Settled>(INVOKE, ["plugin:fs|read_text_file", { path: chosen }]);
    expect(read).toEqual({ ok: true, value: text });

    // Only the chosen file became reachable, not its folder.
    const sibling = path.join(folder, "other.json");
    const refused = await session.executeAsync<Settled>(INVOKE, [
      "plugin:fs|write_text_file",
      { path: sibling, data: "x" },
    ]);
    expect(refused.error).toBe(`forbidden path: ${sibling}`);
  });

  it("answers null when the dialog is cancelled", async () => {
    const picked = session.executeAsync<Settled>(INVOKE, ["plugin:dialog|open", { options: {} }]);
    await answerDialog("Escape");
    expect(await picked).toEqual({ ok: true, value: null });
  });
});

describe("links", () => {
  // The opener's page script takes over a link opened in a new window (target
  // "_blank", or Ctrl or Shift held) for web, mail and telephone addresses;
  // the page's own handler then takes every other web address as well. The
  // mail and telephone rows show the opener script's rules on their own.
  it.each([
    ["https://quorvell.invalid/docs", "_blank", {}, true],
    ["https://quorvell.invalid/plain", "", {}, true],
    ["https://quorvell.invalid/alt", "_blank", { altKey: true }, true],
    ["mailto:someone@quorvell.invalid", "", { ctrlKey: true }, true],
    ["tel:+100", "", { shiftKey: true }, true],
    ["mailto:someone@quorvell.invalid", "_blank", {}, true],
    ["mailto:plain@quorvell.invalid", "", {}, false],
    ["mailto:alt@quorvell.invalid", "_blank", { altKey: true }, false],
    ["tel:+200", "_blank", { metaKey: true }, false],
    ["tel:+300", "_blank", { button: 1 }, false],
    ["ftp://quorvell.invalid/file", "_blank", {}, false],
  ])("%s target=%s %o taken: %s", async (href, target, init, taken) => {
    const prevented = await session.execute<boolean>(
      `
      const [href, target, init] = arguments;
      const a = Object.assign(document.createElement("a"), { href, target, textContent: "x" });
      // Keep the engine from acting on clicks the script leaves alone.
      const stop = (e) => { if (!e.defaultPrevented) { e.preventDefault(); e.stopImmediatePropagation(); a.dataset.left = "1"; } };
      document.body.appendChild(a);
      window.addEventListener("click", stop);
      a.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init }));
      window.removeEventListener("click", stop);
      a.remove();
      return a.dataset.left !== "1";`,
      [href, target, init],
    );
    expect(prevented).toBe(taken);
    expect(await session.url()).toBe("app://localhost/index.html");
  });
});

describe("events", () => {
  it("registers and removes a page listener", async () => {
    const answer = await session.executeAsync<Settled>(`
      const done = arguments[0];
      window.__QUORVELL__.listen("deeplink-auth", () => {})
        .then((id) => window.__QUORVELL__.unlisten("deeplink-auth", id).then(() => id))
        .then((id) => done({ ok: true, value: typeof id }), (e) => done({ ok: false, error: e }));`);
    expect(answer).toEqual({ ok: true, value: "number" });
  });
});
