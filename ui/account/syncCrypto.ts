import { projectJsonText } from "../store/orderedJson";
import type { Project } from "../store/records";

// The sync's encryption: AES-GCM with a 256-bit key, a fresh 12-byte vector
// per upload, the 128-bit tag after the cipher text, all as one Base64 text.

const AES_GCM = "AES-GCM";
const KEY_BITS = 256;
const IV_BYTES = 12;
const TAG_BITS = 128;
const USAGES: KeyUsage[] = ["encrypt", "decrypt"];

export const INVALID_KEY = "the text is not a 256-bit AES-GCM key in JSON Web Key form";

function subtle(): SubtleCrypto {
  const engine = globalThis.crypto?.subtle;
  if (!engine) throw new Error("this page has no Web Cryptography (it must be served from a secure origin)");
  return engine;
}

export function generateMasterKey(): Promise<CryptoKey> {
  return subtle().generateKey({ name: AES_GCM, length: KEY_BITS }, true, USAGES);
}

export async function exportKeyText(key: CryptoKey): Promise<string> {
  return JSON.stringify(await subtle().exportKey("jwk", key));
}

// A JSON Web Key's "k" for 32 bytes: 43 characters of base64url, no padding.
const KEY_32_BYTES = /^[A-Za-z0-9_-]{43}$/;

// Only a symmetric key of exactly 256 bits that the engine takes for AES-GCM
// encryption and decryption passes; anything else fails with INVALID_KEY.
export async function importKeyText(text: string): Promise<CryptoKey> {
  let jwk: unknown;
  try {
    jwk = JSON.parse(text);
  } catch {
    throw new Error(INVALID_KEY);
  }
  if (typeof jwk !== "object" || jwk === null || Array.isArray(jwk)) throw new Error(INVALID_KEY);
  const { kty, k } = jwk as { kty?: unknown; k?: unknown };
  if (kty !== "oct" || typeof k !== "string" || !KEY_32_BYTES.test(k)) throw new Error(INVALID_KEY);
  let key: CryptoKey;
  try {
    key = await subtle().importKey("jwk", jwk as JsonWebKey, { name: AES_GCM }, true, USAGES);
  } catch {
    throw new Error(INVALID_KEY);
  }
  if ((key.algorithm as AesKeyAlgorithm).length !== KEY_BITS) throw new Error(INVALID_KEY);
  return key;
}

// Standard Base64 with padding. Slices keep each call's argument list short.
export function base64Of(bytes: Uint8Array): string {
  const SLICE = 0x8000;
  let binary = "";
  for (let at = 0; at < bytes.length; at += SLICE) {
    binary += String.fromCharCode(...bytes.subarray(at, at + SLICE));
  }
  return btoa(binary);
}

export type RandomFill = (bytes: Uint8Array<ArrayBuffer>) => Uint8Array<ArrayBuffer>;
const cryptoRandom: RandomFill = (bytes) => globalThis.crypto.getRandomValues(bytes);

// The payload of one upload: vector, cipher text and tag over the project's
// compact JSON text as UTF-8.
export async function encryptProject(project: Project, key: CryptoKey, random: RandomFill = cryptoRandom) {
  const text = projectJsonText(project);
  if (text === undefined) throw new Error("the project cannot be written as JSON");
  const iv = random(new Uint8Array(IV_BYTES));
  const plain = new TextEncoder().encode(text);
  const sealed = new Uint8Array(await subtle().encrypt({ name: AES_GCM, iv, tagLength: TAG_BITS }, key, plain));
  const payload = new Uint8Array(IV_BYTES + sealed.length);
  payload.set(iv, 0);
  payload.set(sealed, IV_BYTES);
  return base64Of(payload);
}
