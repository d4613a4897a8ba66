// Run by hand, never by the build: `node tools/dev/make_icons.mjs`.
// Writes source files: configuration/icons/32x32.png, 128x128.png,
// 128x128@2x.png, icon.ico and icon.icns, overwriting them. Run it when the
// mark changes and commit the results as the bundle's icon files.
import fs from "node:fs";
import path from "node:path";
import { encodePng } from "../build/gen_context/png.mjs";

const outDir = path.resolve(import.meta.dirname, "../../configuration/icons");

// A lime rounded square with a dark ring and tail: the letter Q.
function coverage(u, v) {
  const r = 0.22,
    inset = 0.04;
  const qx = Math.max(Math.abs(u - 0.5) - (0.5 - inset - r), 0);
  const qy = Math.max(Math.abs(v - 0.5) - (0.5 - inset - r), 0);
  const inSquare = Math.hypot(qx, qy) <= r;
  const d = Math.hypot(u - 0.48, v - 0.47);
  const ring = d >= 0.17 && d <= 0.27;
  const tail = u >= 0.55 && u <= 0.74 && Math.abs(v - u) <= 0.055 && v >= 0.56;
  return { inSquare, mark: ring || tail };
}

function draw(size) {
  const rgba = Buffer.alloc(size * size * 4);
  const ss = 4;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let bg = 0,
        mark = 0;
      for (let j = 0; j < ss; j++) {
        for (let i = 0; i < ss; i++) {
          const c = coverage((x + (i + 0.5) / ss) / size, (y + (j + 0.5) / ss) / size);
          if (c.inSquare) bg++;
          if (c.inSquare && c.mark) mark++;
        }
      }
      const n = ss * ss,
        a = bg / n,
        m = bg ? mark / bg : 0;
      const lime = [0xa3, 0xe6, 0x35],
        ink = [0x1a, 0x2e, 0x05];
      const o = (y * size + x) * 4;
      for (let k = 0; k < 3; k++) rgba[o + k] = Math.round(lime[k] * (1 - m) + ink[k] * m);
      rgba[o + 3] = Math.round(a * 255);
    }
  }
  return encodePng(size, size, rgba);
}

function ico(png) {
  const head = Buffer.alloc(22);
  head.writeUInt16LE(0, 0);
  head.writeUInt16LE(1, 2); // icon
  head.writeUInt16LE(1, 4); // one image
  head[6] = 0; // 256 pixels wide
  head[7] = 0;
  head.writeUInt16LE(1, 10); // planes
  head.writeUInt16LE(32, 12); // bits per pixel
  head.writeUInt32LE(png.length, 14);
  head.writeUInt32LE(22, 18);
  return Buffer.concat([head, png]);
}

function icns(entries) {
  const parts = entries.map(([type, png]) => {
    const h = Buffer.alloc(8);
    h.write(type, 0, "ascii");
    h.writeUInt32BE(png.length + 8, 4);
    return Buffer.concat([h, png]);
  });
  const body = Buffer.concat(parts);
  const h = Buffer.alloc(8);
  h.write("icns", 0, "ascii");
  h.writeUInt32BE(body.length + 8, 4);
  return Buffer.concat([h, body]);
}

fs.mkdirSync(outDir, { recursive: true });
const p32 = draw(32),
  p128 = draw(128),
  p256 = draw(256),
  p512 = draw(512);
fs.writeFileSync(path.join(outDir, "32x32.png"), p32);
fs.writeFileSync(path.join(outDir, "128x128.png"), p128);
fs.writeFileSync(path.join(outDir, "128x128@2x.png"), p256);
fs.writeFileSync(path.join(outDir, "icon.ico"), ico(p256));
fs.writeFileSync(
  path.join(outDir, "icon.icns"),
  icns([
    ["ic07", p128],
    ["ic08", p256],
    ["ic09", p512],
  ]),
);
