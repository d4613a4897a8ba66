import { projectJsonText } from "../store/orderedJson";
import { entry, envMap, project, request } from "../test/builders";
import { encryptProject, exportKeyText, generateMasterKey, importKeyText, INVALID_KEY } from "./syncCrypto";

const fromBase64 = (text: string) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

async function decrypt(key: CryptoKey, payload: string): Promise<string> {
  const bytes = fromBase64(payload);
  const plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv: bytes.subarray(0, 12) }, key, bytes.subarray(12));
  return new TextDecoder().decode(plain);
}

// A project with every kind of text in it: non-ASCII, controls, a lone
// surrogate's neighbours, and a long history.
const awkward = project("p\u0000\"'", {
  name: "Prüfung \u201cquoted\u201d \u{1F600}",
  environments: envMap({ "No Environment": {}, Staging: { token: "a\u0001b\nc", big: "12345678901234567890" } }),
  collections: [],
  history: [entry("h1", { ...request({ url: "https://x.test/\u00e9?q=\u2028" }) })],
});

describe("the payload", () => {
  it.each([
    ["an empty project", project("e", { name: "" })],
    ["one with every kind of text", awkward],
  ])("for %s is the vector, the cipher text and the tag, and decrypts to the project's JSON text", async (_, p) => {
    const key = await generateMasterKey();
    const iv = Uint8Array.from({ length: 12 }, (_, i) => 200 + i);
    const payload = await encryptProject(p, key, (bytes) => {
      bytes.set(iv);
      return bytes;
    });
    const text = projectJsonText(p)!;
    const n = new TextEncoder().encode(text).length;
    expect(payload).toMatch(/^[A-Za-z0-9+/]*={0,2}$/);
    expect(payload).toHaveLength(4 * Math.ceil((n + 28) / 3));
    const bytes = fromBase64(payload);
    expect(bytes).toHaveLength(n + 28);
    expect([...bytes.subarray(0, 12)]).toEqual([...iv]);
    expect(await decrypt(key, payload)).toBe(text);
  });

  it("differs between two uploads of one state, which decrypt to the same text", async () => {
    const key = await generateMasterKey();
    const [first, second] = [await encryptProject(awkward, key), await encryptProject(awkward, key)];
    expect(first).not.toBe(second);
    expect(first.slice(0, 16)).not.toBe(second.slice(0, 16));
    expect(await decrypt(key, first)).toBe(await decrypt(key, second));
  });

  it("holds no text of the project in clear", async () => {
    const canary = "CANARY-7f3a9c";
    const p = project("c", { history: [entry("h", { url: `https://x.test/${canary}` })] });
    const payload = await encryptProject(p, await generateMasterKey());
    const raw = String.fromCharCode(...fromBase64(payload));
    expect(raw).not.toContain(canary);
    expect(payload).not.toContain(canary);
  });

  it("takes a 5 MB project", async () => {
    const body = "\u00e9".repeat(2_500_000);
    const p = project("big", {
      history: [entry("h", { response: { status: 200, body, headers: {}, time: "1ms", size: "" } })],
    });
    const key = await generateMasterKey();
    const payload = await encryptProject(p, key);
    expect(await decrypt(key, payload)).toBe(projectJsonText(p));
  });
});

describe("key texts", () => {
  it("round-trip: an exported key imports to one that opens what the first sealed", async () => {
    const key = await generateMasterKey();
    const text = await exportKeyText(key);
    expect(JSON.parse(text)).toMatchObject({ kty: "oct", alg: "A256GCM", ext: true });
    const again = await importKeyText(text);
    expect(await decrypt(again, await encryptProject(awkward, key))).toBe(projectJsonText(awkward));
  });

  const k16 = "AAAAAAAAAAAAAAAAAAAAAA";
  const k32 = "A".repeat(43);
  it.each([
    ["not JSON", "abc"],
    ["an empty object", "{}"],
    ["a list", "[]"],
    ["null", "null"],
    ["a text", '"key"'],
    ["an AES-128 key", JSON.stringify({ kty: "oct", k: k16, alg: "A128GCM", ext: true })],
    ["a 256-bit key for another algorithm", JSON.stringify({ kty: "oct", k: k32, alg: "A256CBC" })],
    ["another key type", JSON.stringify({ kty: "RSA", k: k32 })],
    ["a key without k", JSON.stringify({ kty: "oct" })],
    ["k that is not base64url", JSON.stringify({ kty: "oct", k: "+".repeat(43) })],
    ["k one byte short", JSON.stringify({ kty: "oct", k: "A".repeat(42) })],
    ["a key that may only sign", JSON.stringify({ kty: "oct", k: k32, key_ops: ["sign"] })],
    ["a key marked not extractable", JSON.stringify({ kty: "oct", k: k32, ext: false })],
  ])("refuse %s", async (_, text) => {
    await expect(importKeyText(text)).rejects.toThrow(INVALID_KEY);
  });

  it("accept a bare 256-bit key with only kty and k", async () => {
    const key = await importKeyText(JSON.stringify({ kty: "oct", k: k32 }));
    expect((key.algorithm as AesKeyAlgorithm).length).toBe(256);
  });
});
