// Re-indenting a 20 MB JSON body: the page's lossless re-indenter against
// JSON.parse followed by JSON.stringify(value, null, 2), side by side in one
// run. Prints the median time of each and their ratio.
//
//   node bench/page/reindent.bench.mjs [megabytes] [rounds]
import { readFileSync } from "node:fs";
import { performance } from "node:perf_hooks";

const source = readFileSync(new URL("../../ui/workbench/send/reindent-json.js", import.meta.url), "utf8");
const reindentJson = new Function(`${source}\nreturn reindentJson;`)();

const megabytes = Number(process.argv[2] ?? 20);
const rounds = Number(process.argv[3] ?? 7);

// A body shaped like a typical API listing: objects with text, numbers,
// flags, nested lists and a little nesting, written on one line.
function makeBody(targetLength) {
  const items = [];
  let length = 2;
  for (let i = 0; length < targetLength; i++) {
    const item = JSON.stringify({
      id: 100000 + i,
      name: `Item number ${i} with a short description`,
      price: Math.round(i * 7.31) / 100,
      ratio: (i % 97) / 97,
      active: i % 3 === 0,
      tags: ["alpha", "beta", `t${i % 13}`],
      owner: { id: i % 500, email: `user${i % 500}@example.test`, roles: ["reader"] },
      note: null,
    });
    items.push(item);
    length += item.length + 1;
  }
  return `{"total":${items.length},"items":[${items.join(",")}]}`;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(run) {
  const start = performance.now();
  const out = run();
  return [performance.now() - start, out];
}

const body = makeBody(megabytes * 1024 * 1024);
const lossless = [];
const reference = [];
let sameLayout = true;
for (let round = 0; round < rounds; round++) {
  const [a, mine] = time(() => reindentJson(body));
  const [b, theirs] = time(() => JSON.stringify(JSON.parse(body), null, 2));
  if (round > 0) {
    // The first round warms both up and is not counted.
    lossless.push(a);
    reference.push(b);
  }
  sameLayout &&= mine === theirs;
}

const ours = median(lossless);
const native = median(reference);
console.log(`body: ${(body.length / 1024 / 1024).toFixed(1)} MB, ${rounds - 1} counted rounds`);
console.log(`lossless re-indenter:         ${ours.toFixed(1)} ms (median)`);
console.log(`JSON.parse + JSON.stringify:  ${native.toFixed(1)} ms (median)`);
console.log(`ratio (lossless / reference): ${(ours / native).toFixed(2)}x`);
console.log(`same text as the reference:   ${sameLayout ? "yes" : "no"}`);
