// Re-indenting a 20 MB JSON body: the page's lossless re-indenter against
// JSON.parse followed by JSON.stringify(value, null, 2), side by side in one
// run, in Node and in the program's own engine (WebKitGTK's MiniBrowser under
// Xvfb), whose JavaScript engine is the one the page really runs on. Prints
// the median time of each and their ratio.
//
//   node bench/page/reindent.bench.mjs [megabytes] [rounds]
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { reindentJson } from "../../ui/workbench/send/reindent-json.js";
import { ensureDisplay, removeScratch, scratchFolders, startSession } from "./engine.mjs";

ensureDisplay();

// The engine's page is given the pass as a script: its text without the
// module's exports.
const script = readFileSync(new URL("../../ui/workbench/send/reindent-json.js", import.meta.url), "utf8").replace(
  /\nexport \{[^}]*\};\s*$/,
  "\n",
);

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

// Self-contained, so that it runs the same in Node and, as text, in the engine.
function measure(reindent, make, megabytes, rounds) {
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const time = (run) => {
    const start = performance.now();
    const out = run();
    return [performance.now() - start, out];
  };
  const body = make(megabytes * 1024 * 1024);
  const lossless = [];
  const reference = [];
  let same = true;
  for (let round = 0; round < rounds; round++) {
    const [a, mine] = time(() => reindent(body));
    const [b, theirs] = time(() => JSON.stringify(JSON.parse(body), null, 2));
    if (round > 0) {
      // The first round warms both up and is not counted.
      lossless.push(a);
      reference.push(b);
    }
    same &&= mine === theirs;
  }
  return { megabytes: body.length / 1024 / 1024, ours: median(lossless), native: median(reference), same };
}

async function inEngine() {
  const server = createServer((_req, res) =>
    res.writeHead(200, { "content-type": "text/html" }).end("<!doctype html><title>bench</title>"),
  );
  await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
  const { path: scratch, env } = scratchFolders();
  const { session, end } = await startSession("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", [], env);
  try {
    await session("POST", "/timeouts", { script: 600000 });
    await session("POST", "/url", {
      url: `http://127.0.0.1:${/** @type {import("node:net").AddressInfo} */ (server.address()).port}/`,
    });
    const run = `const reindent = new Function(arguments[0] + "\\nreturn reindentJson;")();
      return (${measure})(reindent, ${makeBody}, ${megabytes}, ${rounds});`;
    return await session("POST", "/execute/sync", { script: run, args: [script] });
  } finally {
    await end();
    server.close();
    removeScratch(scratch);
  }
}

const results = [
  ["Node", measure(reindentJson, makeBody, megabytes, rounds)],
  ["engine (WebKitGTK)", await inEngine()],
];
console.log(`body: ${results[0][1].megabytes.toFixed(1)} MB, ${rounds - 1} counted rounds, medians`);
console.log(`${"".padEnd(20)}lossless   JSON.parse + stringify   ratio   same text`);
for (const [name, r] of results) {
  console.log(
    `${name.padEnd(20)}${r.ours.toFixed(0).padStart(5)} ms   ${r.native.toFixed(0).padStart(10)} ms   ${(r.ours / r.native).toFixed(2).padStart(12)}x   ${r.same ? "yes" : "no"}`,
  );
}
