#!/usr/bin/env node
// Throwaway update-signing keys and minisign signatures for test builds, made
// with Node's Ed25519 and BLAKE2b-512. A key lives in a build folder only;
// the shipped build keeps its own public key, whose secret is never here.
//
//   node tools/fake-service/update-signing.mjs keygen DIR
//
// makes DIR/update-key.json once (a second run keeps the key) and prints the
// updater's "pubkey" setting: Base64 of the minisign public-key file.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const KEY_FILE = "update-key.json";

function publicKeySetting(keyId, publicKey) {
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  const line = Buffer.concat([Buffer.from("Ed"), keyId, raw]).toString("base64");
  return Buffer.from(
    `untrusted comment: minisign public key ${keyId.toString("hex").toUpperCase()}\n${line}\n`,
  ).toString("base64");
}

// Answers the key kept in `dir`, making it first when there is none.
export function signingKey(dir) {
  const file = path.join(dir, KEY_FILE);
  if (!fs.existsSync(file)) {
    const { privateKey } = crypto.generateKeyPairSync("ed25519");
    const kept = {
      keyId: crypto.randomBytes(8).toString("hex"),
      privateKey: privateKey.export({ format: "pem", type: "pkcs8" }),
    };
    fs.mkdirSync(dir, { recursive: true });
    // Written whole or not at all, and readable by its owner only.
    fs.writeFileSync(`${file}.tmp`, JSON.stringify(kept), { mode: 0o600 });
    fs.renameSync(`${file}.tmp`, file);
  }
  const kept = JSON.parse(fs.readFileSync(file, "utf8"));
  const privateKey = crypto.createPrivateKey(kept.privateKey);
  const keyId = Buffer.from(kept.keyId, "hex");
  return { keyId, privateKey, pubkey: publicKeySetting(keyId, crypto.createPublicKey(privateKey)) };
}

// The manifest's "signature" for `data`: Base64 of a prehashed minisign
// signature file.
export function signatureSetting(key, data, trustedComment = "timestamp:1700000000\tfile:quorvell") {
  const digest = crypto.createHash("blake2b512").update(data).digest();
  const signature = crypto.sign(null, digest, key.privateKey);
  const global = crypto.sign(null, Buffer.concat([signature, Buffer.from(trustedComment)]), key.privateKey);
  const line = Buffer.concat([Buffer.from("ED"), key.keyId, signature]).toString("base64");
  const text = `untrusted comment: signature from minisign secret key\n${line}\ntrusted comment: ${trustedComment}\n${global.toString("base64")}\n`;
  return Buffer.from(text).toString("base64");
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  const [command, dir] = process.argv.slice(2);
  if (command !== "keygen" || !dir) {
    process.stderr.write("usage: update-signing.mjs keygen DIR\n");
    process.exit(2);
  }
  process.stdout.write(`${signingKey(dir).pubkey}\n`);
}
