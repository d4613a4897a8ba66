// The fake web service itself: the scripted replies, what it keeps, the
// decryption of an upload and its sign-in page. No program runs here.
import { webcrypto } from "node:crypto";
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { createFakeService, listen } from "../tools/fake-service/server.mjs";

let service: ReturnType<typeof createFakeService>;
let base: string;

beforeAll(async () => {
  service = createFakeService();
  base = `http://127.0.0.1:${await listen(service, 0)}`;
});
afterAll(() => new Promise((r) => service.close(r)));

const post = (path: string, body: unknown) =>
  fetch(`${base}${path}`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  });

it("answers scripted replies in order, keeps the last, and records each request", async () => {
  await post("/__reset", {});
  await post("/__script", {
    route: "verify",
    replies: [
      { status: 500, text: "<h1>down</h1>" },
      { status: 200, json: { email: "z@y.x" } },
    ],
  });
  const statuses = [];
  for (let i = 0; i < 3; i++) statuses.push((await fetch(`${base}/api/desktop/verify?email=a%2Bb%40c`)).status);
  expect(statuses).toEqual([500, 200, 200]);
  const seen = await (await fetch(`${base}/__received`)).json();
  expect(seen.verify.map((r: { url: string }) => r.url)).toEqual(Array(3).fill("/api/desktop/verify?email=a%2Bb%40c"));
  await post("/__reset", {});
  expect(await (await fetch(`${base}/api/desktop/verify?email=a%2Bb%40c`)).json()).toEqual({ email: "a+b@c" });
});

it("lets the page's origin read the notices feed", async () => {
  const response = await fetch(`${base}/api/broadcasts`);
  expect(response.headers.get("access-control-allow-origin")).toBe("app://localhost");
  expect(await response.json()).toMatchObject({ active: false });
});

it("decrypts an upload with the key it was made with, and refuses a wrong key", async () => {
  await post("/__reset", {});
  const key = await webcrypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, true, ["encrypt", "decrypt"]);
  const other = await webcrypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, true, ["encrypt", "decrypt"]);
  const iv = webcrypto.getRandomValues(new Uint8Array(12));
  const sealed = await webcrypto.subtle.encrypt(
    { name: "AES-GCM", iv },
    key,
    new TextEncoder().encode('{"name":"Ünï"}'),
  );
  const payload = Buffer.concat([iv, new Uint8Array(sealed)]).toString("base64");
  const reply = await post("/api/desktop/sync", {
    email: "a@b.c",
    projectData: { encrypted: true, payload },
    projectId: "p",
    projectName: "n",
  });
  expect(await reply.json()).toMatchObject({ success: true });
  const opened = await post("/__decrypt", { key: await webcrypto.subtle.exportKey("jwk", key), sync: 0 });
  expect(await opened.json()).toEqual({ plaintext: '{"name":"Ünï"}' });
  const refused = await post("/__decrypt", { key: await webcrypto.subtle.exportKey("jwk", other), sync: 0 });
  expect(refused.status).toBe(400);
});

it("serves a sign-in page whose link carries the address, escaped", async () => {
  const html = await (await fetch(`${base}/auth/bridge?email=${encodeURIComponent('<a@b.c>"')}`)).text();
  expect(html).toContain('href="quorvell://auth?email=%3Ca%40b.c%3E%22"');
  expect(html).toContain("Signed in as &lt;a@b.c&gt;&quot;.");
});

it("answers no update unless one is scripted", async () => {
  expect((await fetch(`${base}/api/updates/linux/0.1.0`)).status).toBe(204);
});

it("holds a hanging reply open and notes when the client gives up on it", async () => {
  await post("/__reset", {});
  await post("/__script", { route: "broadcasts", reply: { hang: true } });
  const stop = new AbortController();
  const asked = fetch(`${base}/api/broadcasts`, { signal: stop.signal }).catch((error: Error) => error.name);
  const seen = async () => (await (await fetch(`${base}/__received`)).json()).broadcasts;
  await vi.waitFor(async () => expect(await seen()).toHaveLength(1), { timeout: 10_000 });
  expect((await seen())[0].abandonedAt).toBeUndefined();
  stop.abort();
  expect(await asked).toBe("AbortError");
  await vi.waitFor(async () => expect((await seen())[0].abandonedAt).toBeGreaterThan(0), { timeout: 10_000 });
});
