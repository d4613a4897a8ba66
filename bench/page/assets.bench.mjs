// The page's compressed size: every file of the built page compressed with
// Brotli at the settings the program's build packs them with (quality 11,
// 4 MiB window), file by file, by kind and in total; beside it the packed
// blob of a build folder, when one is given, which adds only the alignment
// between files. Not a test: it prints figures.
//
//   node bench/page/assets.bench.mjs [page folder] [build folder]
//
// The page folder defaults to the page the build folder (build/ unless given)
// built into its own page/ folder.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { extname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

const root = fileURLToPath(new URL("../../", import.meta.url));
const build = process.argv[3];
const dist = process.argv[2] ?? join(build ?? join(root, "build"), "page");
if (!existsSync(join(dist, "index.html"))) throw new Error(`${dist} holds no built page: build the program first`);

function files(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? files(join(dir, entry.name)) : [join(dir, entry.name)],
  );
}

const brotli = (bytes) =>
  zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_LGWIN]: 22,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }).length;

const KINDS = {
  ".js": "scripts",
  ".css": "styles",
  ".woff2": "fonts",
  ".html": "page",
  ".svg": "images",
  ".png": "images",
};
const kib = (n) => `${(n / 1024).toFixed(1)} KiB`.padStart(11);

const rows = files(dist)
  .map((file) => {
    const bytes = readFileSync(file);
    return {
      path: relative(dist, file),
      kind: KINDS[extname(file)] ?? "other",
      raw: bytes.length,
      packed: brotli(bytes),
    };
  })
  .sort((a, b) => b.packed - a.packed);

console.log(`${"file".padEnd(58)}${"raw".padStart(11)}${"brotli".padStart(11)}`);
for (const row of rows) console.log(`${row.path.padEnd(58)}${kib(row.raw)}${kib(row.packed)}`);

const byKind = new Map();
for (const row of rows) {
  const sum = byKind.get(row.kind) ?? { raw: 0, packed: 0, count: 0 };
  byKind.set(row.kind, { raw: sum.raw + row.raw, packed: sum.packed + row.packed, count: sum.count + 1 });
}
console.log("");
for (const [kind, sum] of [...byKind].sort((a, b) => b[1].packed - a[1].packed)) {
  console.log(`${`${kind} (${sum.count} files)`.padEnd(58)}${kib(sum.raw)}${kib(sum.packed)}`);
}
const raw = rows.reduce((n, row) => n + row.raw, 0);
const packed = rows.reduce((n, row) => n + row.packed, 0);
console.log(`${`total (${rows.length} files)`.padEnd(58)}${kib(raw)}${kib(packed)}`);
console.log(`compressed total: ${packed} bytes (${((packed / raw) * 100).toFixed(1)} % of ${raw} bytes)`);

if (build) {
  const blob = join(build, "generated", "assets.bin");
  if (existsSync(blob)) {
    const size = statSync(blob).size;
    // Equal files differ only by the padding between streams; a smaller blob
    // means the page was built again since that build.
    console.log(
      `packed in ${relative(root, blob) || blob}: ${size} bytes (${size - packed} bytes against the files above)`,
    );
  } else {
    console.log(`no packed assets in ${build}`);
  }
}
