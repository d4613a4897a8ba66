// Compress-hash-displace perfect hash: finds a key and displacement pairs so
// that every path lands on its own slot by the lookup the program performs.
import { siphash13_128 } from "./siphash.mjs";

const LAMBDA = 5;

function split(key, path) {
  const [h1, h2] = siphash13_128(0n, key, Buffer.from(path, "utf8"));
  return { g: Number(h1 >> 32n), f1: Number(h1 & 0xffffffffn), f2: Number(h2 & 0xffffffffn) };
}

export function slotOf(key, displacements, n, path) {
  if (displacements.length === 0 || n === 0) return null;
  const { g, f1, f2 } = split(key, path);
  const [d1, d2] = displacements[g % displacements.length];
  return (((Math.imul(d1, f1) >>> 0) + d2 + f2) >>> 0) % n;
}

function tryKey(key, paths) {
  const n = paths.length;
  const bucketCount = Math.ceil(n / LAMBDA);
  const hashes = paths.map((p) => split(key, p));
  const buckets = Array.from({ length: bucketCount }, (_, i) => ({ index: i, keys: /** @type {number[]} */ ([]) }));
  hashes.forEach((h, i) => buckets[h.g % bucketCount].keys.push(i));
  buckets.sort((a, b) => b.keys.length - a.keys.length);
  const slots = new Array(n).fill(null);
  const displacements = new Array(bucketCount).fill([0, 0]);
  for (const bucket of buckets) {
    let placed = false;
    for (let d1 = 0; d1 < n && !placed; d1++) {
      for (let d2 = 0; d2 < n && !placed; d2++) {
        const taken = [];
        for (const k of bucket.keys) {
          const { f1, f2 } = hashes[k];
          const idx = (((Math.imul(d1, f1) >>> 0) + d2 + f2) >>> 0) % n;
          if (slots[idx] !== null || taken.includes(idx)) break;
          taken.push(idx);
        }
        if (taken.length === bucket.keys.length) {
          bucket.keys.forEach((k, j) => (slots[taken[j]] = k));
          displacements[bucket.index] = [d1, d2];
          placed = true;
        }
      }
    }
    if (!placed) return null;
  }
  return { displacements, slots };
}

// Returns { key, displacements, order } where order[slot] is the index of the
// path stored in that slot. Keys are tried in a fixed sequence so builds repeat.
export function buildPerfectHash(paths, seed = 0x51756f7276656c6cn) {
  if (paths.length === 0) return { key: seed, displacements: [], order: [] };
  let key = seed;
  for (let attempt = 0; attempt < 100000; attempt++) {
    const found = tryKey(key, paths);
    if (found) return { key, displacements: found.displacements, order: found.slots };
    key = (key * 6364136223846793005n + 1442695040888963407n) & ((1n << 64n) - 1n);
  }
  throw new Error("no perfect hash found for the page files");
}
