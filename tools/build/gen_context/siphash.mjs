// SipHash-1-3 with the 128-bit output, over BigInt words.
const MASK = (1n << 64n) - 1n;
const rotl = (x, b) => ((x << BigInt(b)) | (x >> BigInt(64 - b))) & MASK;

function sipround(v) {
  v[0] = (v[0] + v[1]) & MASK;
  v[1] = rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = rotl(v[0], 32);
  v[2] = (v[2] + v[3]) & MASK;
  v[3] = rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] = (v[0] + v[3]) & MASK;
  v[3] = rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] = (v[2] + v[1]) & MASK;
  v[1] = rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = rotl(v[2], 32);
}

function word(bytes, off, n) {
  let m = 0n;
  for (let i = 0; i < n; i++) m |= BigInt(bytes[off + i]) << BigInt(8 * i);
  return m;
}

export function siphash13_128(k0, k1, bytes) {
  const v = [
    k0 ^ 0x736f6d6570736575n,
    k1 ^ 0x646f72616e646f6dn ^ 0xeen,
    k0 ^ 0x6c7967656e657261n,
    k1 ^ 0x7465646279746573n,
  ];
  const whole = bytes.length - (bytes.length % 8);
  for (let i = 0; i < whole; i += 8) {
    const m = word(bytes, i, 8);
    v[3] ^= m;
    sipround(v);
    v[0] ^= m;
  }
  const last = (BigInt(bytes.length & 0xff) << 56n) | word(bytes, whole, bytes.length - whole);
  v[3] ^= last;
  sipround(v);
  v[0] ^= last;
  v[2] ^= 0xeen;
  for (let i = 0; i < 3; i++) sipround(v);
  const h1 = v[0] ^ v[1] ^ v[2] ^ v[3];
  v[1] ^= 0xddn;
  for (let i = 0; i < 3; i++) sipround(v);
  const h2 = v[0] ^ v[1] ^ v[2] ^ v[3];
  return [h1, h2];
}
