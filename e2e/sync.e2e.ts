// The encrypted upload in the real program, against the fake web service on
// loopback and the real keyring of the run's own session bus (e2e/run.sh).
// The program must be a test build whose base address is the fake's.
import { execFileSync } from "node:child_process";
import { webcrypto } from "node:crypto";
import os from "node:os";
import { describe, expect, it } from "vitest";
import { byPlaceholder, byTestId, byText, type Page } from "./page";
import { control, eventually, hasServicePort, received, setUpServiceProgram, type Seen } from "./service";

let page: Page;

const EMAIL = "ada@example.com";
const CANARY = "canary-5d1e-\u00fcber";
const COLLECTIONS = "//nav//button[.//*[contains(@class,'lucide-folder')]]";
const requestRow = (name: string) => `//*[normalize-space(text())='${name}']/ancestor::*[contains(@class,'group')][1]`;

// The key as the Secret Service holds it, read past the program.
function keyringKey(): string {
  return execFileSync("secret-tool", ["lookup", "application", "com.quorvell.desktop", "user", os.userInfo().username])
    .toString()
    .trim();
}

function seededList(): string {
  const saved = {
    method: "GET",
    url: "http://127.0.0.1:9/start",
    headers: [],
    params: [],
    body: "",
    bodyType: "json",
    formData: [],
    urlEncoded: [],
    preRequestScript: "",
    postResponseScript: "",
    id: "synced1",
    name: "Synced Request",
  };
  return JSON.stringify([
    {
      id: "sp1",
      name: "Sync \u201cProject\u201d",
      collections: [{ id: "0.7", name: "Kept", requests: [saved], folders: [], isOpen: true }],
      history: [],
      environments: { "No Environment": {} },
      activeEnv: "No Environment",
    },
  ]);
}

async function decrypted(upload: number): Promise<string> {
  const answer = await control<{ plaintext?: string; error?: string }>("/__decrypt", {
    key: JSON.parse(keyringKey()),
    sync: upload,
  });
  if (answer.plaintext === undefined) throw new Error(`the fake could not decrypt: ${answer.error}`);
  return answer.plaintext;
}

describe.skipIf(!hasServicePort)("sync against the fake service and the real keyring", () => {
  setUpServiceProgram("sync", (started) => (page = started));

  it("uploads an edit once, five seconds after it, sealed with the key kept in the keyring", async () => {
    // Signed in at start: the first upload follows the look-up and makes the key.
    await page.waitFor("window.__quorvellFlush?.(); return localStorage.getItem('quorvell-projects') !== null;");
    await page.execute(
      "localStorage.setItem('quorvell-projects', arguments[0]); localStorage.setItem('quorvell-user', arguments[1]);",
      [seededList(), JSON.stringify({ email: EMAIL })],
    );
    await page.reload();
    const [first] = await eventually(
      () => received("sync"),
      (s) => s.length >= 1,
      "the start upload arrives",
    );
    const key = keyringKey();
    expect(JSON.parse(key)).toMatchObject({ kty: "oct", alg: "A256GCM" });
    expect(JSON.parse(first!.body)).toEqual({
      email: EMAIL,
      projectData: { encrypted: true, payload: expect.stringMatching(/^[A-Za-z0-9+/]+={0,2}$/) },
      projectId: "sp1",
      projectName: "Sync \u201cProject\u201d",
    });
    expect(JSON.parse(await decrypted(0))).toMatchObject({ id: "sp1", name: "Sync \u201cProject\u201d" });

    await page.openProject("Sync \u201cProject\u201d");
    await page.click(COLLECTIONS);
    await page.click(requestRow("Synced Request"));
    const url = byPlaceholder("URL...");
    await page.type(url, `/${CANARY}`);
    // The last change is made after this moment, so its upload comes at least
    // five seconds after it.
    const beforeLastKey = Date.now();
    await page.type(url, "!");
    // On a busy machine opening the request and the first keys may make an
    // upload of their own; what counts is the one after the last key.
    const afterLastKey = (seen: Seen[]) => seen.findIndex((upload) => upload.at >= beforeLastKey);
    const uploads = await eventually(
      () => received("sync"),
      (s) => afterLastKey(s) >= 0,
      "the edit's upload arrives",
    );
    const index = afterLastKey(uploads);
    expect(uploads[index]!.at - beforeLastKey).toBeGreaterThanOrEqual(5000);
    await page.find(`${byTestId("upload-state")}[starts-with(normalize-space(.), 'Synced ')]`);
    await page.screenshot("sync-status-synced.png");

    // The edit is in the sealed project, and nowhere in the bytes sent.
    const plain = JSON.parse(await decrypted(index));
    const shown = await page.value(url);
    expect(shown).toContain(CANARY);
    expect(plain.collections[0].requests[0].url).toBe(shown);
    for (const seen of uploads) expect(seen.body).not.toContain("canary-5d1e");
    expect(keyringKey()).toBe(key);

    // One upload for the last burst of keys: nothing more follows.
    await new Promise((r) => setTimeout(r, 6000));
    expect(await received("sync")).toHaveLength(index + 1);
  });

  // This build gives up an upload after five seconds without a byte moving.
  it("gives up an upload the service never answers, then uploads the change that waited for it", async () => {
    const before = (await received("sync")).length;
    const lastSync = "2030-01-02T03:04:05Z";
    await control("/__script", {
      route: "sync",
      replies: [
        { status: 200, json: { success: true, lastSync }, delayMs: 60_000 },
        { status: 200, json: { success: true, lastSync } },
      ],
    });
    await page.click(COLLECTIONS);
    await page.click(requestRow("Synced Request"));
    const url = byPlaceholder("URL...");
    await page.type(url, "1");
    await eventually(
      () => received("sync"),
      (s) => s.length > before,
      "the upload that is never answered arrives",
    );
    await page.find(`${byTestId("upload-state")}[normalize-space(.)='Syncing...']`);
    await page.screenshot("sync-status-never-answered.png");
    await page.type(url, "2");
    const shown = await page.value(url);
    const uploads = await eventually(
      () => received("sync"),
      (s) => s.length > before + 1,
      "the waiting change is uploaded once the first is given up",
    );
    // Queued behind the unanswered one, not beside it.
    expect(uploads[before + 1]!.at - uploads[before]!.at).toBeGreaterThanOrEqual(4000);
    await eventually(
      async () => {
        const last = (await received("sync")).length - 1;
        return JSON.parse(await decrypted(last)).collections[0].requests[0].url as string;
      },
      (sent) => sent === shown,
      "the last change is uploaded",
    );
    await page.find(`${byTestId("upload-state")}[starts-with(normalize-space(.), 'Synced ')]`);
  });

  it("copies the stored key to the clipboard from the Security section", async () => {
    await page.click("//nav//button[.//*[contains(@class,'lucide-settings')]]");
    await page.click(byText("Security", "button"));
    await page.click(byText("Copy Master Key", "button"));
    await page.find(byText("Copied to Clipboard"));
    await page.screenshot("sync-key-copied.png");
    const copied = await page.executeAsync<string>(
      "const done = arguments[0]; navigator.clipboard.readText().then(done, (e) => done('refused: ' + e));",
    );
    expect(copied).toBe(keyringKey());
  });

  it("imports a key into the keyring, and the next upload is sealed with it", async () => {
    const generated = await webcrypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, true, [
      "encrypt",
      "decrypt",
    ]);
    const imported = JSON.stringify(await webcrypto.subtle.exportKey("jwk", generated));
    await page.click(byText("Import Key", "button"));
    await page.type(byPlaceholder('e.g. {"key":"..."}'), `${imported}\uE007`);
    await page.find(byText("Key Imported"));
    await page.gone("//*[@role='dialog'][@aria-label='Import Master Key']");
    expect(keyringKey()).toBe(imported);

    await page.click("//button[@aria-label='Close settings']");
    const afterImport = Date.now();
    await page.type(byPlaceholder("URL..."), "?after-import");
    const uploads = await eventually(
      () => received("sync"),
      (seen) => seen.some((upload) => upload.at >= afterImport),
      "the upload after the import arrives",
    );
    const index = uploads.findIndex((upload) => upload.at >= afterImport);
    expect(JSON.parse(await decrypted(index)).collections[0].requests[0].url).toContain("?after-import");
    expect(keyringKey()).toBe(imported);
  });
});
