// Importing a 1 MB cURL command: the page's parseCurl against JSON.parse of
// the same text written as one JSON string (a native scanner reading as many
// characters with escapes), side by side in one run, in Node and in the
// program's own engine (WebKitGTK's MiniBrowser under Xvfb). The commands
// are the shapes a browser's "Copy as cURL" and documentation produce, grown
// to the size: a JSON body in single quotes, the same in $'...' with its
// escapes, a body in double quotes with escaped quotes, and thousands of
// header lines. Prints the median time of each and their ratio.
//
//   node bench/page/curl_import.bench.mjs [megabytes] [rounds]
import { createServer } from "node:http";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { ensureDisplay, removeScratch, scratchFolders, startSession } from "./engine.mjs";

ensureDisplay();

const megabytes = Number(process.argv[2] ?? 1);
const rounds = Number(process.argv[3] ?? 11);

// The import as the page ships it, bundled into one script that names it.
const bundled = await build({
  configFile: false,
  logLevel: "warn",
  build: {
    write: false,
    minify: true,
    lib: {
      entry: fileURLToPath(new URL("../../ui/workbench/curl/parseCurl.ts", import.meta.url)),
      formats: ["iife"],
      name: "curlImport",
      fileName: "curl-import",
    },
  },
});
// Written to no folder, the build answers its output itself.
const source = /** @type {import("vite").Rollup.RollupOutput} */ (Array.isArray(bundled) ? bundled[0] : bundled)
  .output[0].code;
const load = (code) => new Function(`${code}\nreturn curlImport.parseCurl;`)();

// Self-contained, so that it runs the same in Node and, as text, in the engine.
function makeCommands(size) {
  const record = (i) => `{"id":${i},"name":"Item ${i} it's","tags":["a","b"],"note":"line\\nbreak","ok":true}`;
  const json = (limit) => {
    const items = [];
    for (let length = 0, i = 0; length < limit; i++) {
      items.push(record(i));
      length += items[items.length - 1].length + 1;
    }
    return `[${items.join(",")}]`;
  };
  const head = "curl 'https://api.example.com/v1/items' \\\n  -H 'content-type: application/json' \\\n  ";
  const body = json(size);
  const headers = [];
  for (let length = 0, i = 0; length < size; i++) {
    headers.push(`  -H 'x-header-${i}: "value" ${i}; it is fine'`);
    length += headers[headers.length - 1].length + 3;
  }
  return [
    ["--data-raw '...'", `${head}--data-raw '${body.replaceAll("'", "'\\''")}'`],
    [
      "--data-raw $'...'",
      `${head}--data-raw $'${body.replaceAll("\\", "\\\\").replaceAll("'", "\\'").replaceAll("\n", "\\n")}'`,
    ],
    ['-d "..."', `${head}-d "${body.replaceAll("\\", "\\\\").replaceAll('"', '\\"')}"`],
    ["-H lines", `curl 'https://api.example.com/v1/items' \\\n${headers.join(" \\\n")}`],
  ];
}

function measure(parseCurl, make, megabytes, rounds) {
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const time = (run) => {
    const start = performance.now();
    const out = run();
    return [performance.now() - start, out];
  };
  return make(megabytes * 1024 * 1024).map(([name, command]) => {
    const asJson = JSON.stringify(command);
    const ours = [];
    const reference = [];
    let url = "";
    for (let round = 0; round < rounds; round++) {
      const [a, imported] = time(() => parseCurl(command));
      const [b] = time(() => JSON.parse(asJson));
      url = imported.url;
      if (round > 0) {
        // The first round warms both up and is not counted.
        ours.push(a);
        reference.push(b);
      }
    }
    return { name, megabytes: command.length / 1024 / 1024, ours: median(ours), native: median(reference), url };
  });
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
    const script = `const parseCurl = new Function(arguments[0] + "\\nreturn curlImport.parseCurl;")();
      return (${measure})(parseCurl, ${makeCommands}, ${megabytes}, ${rounds});`;
    return await session("POST", "/execute/sync", { script, args: [source] });
  } finally {
    await end();
    server.close();
    removeScratch(scratch);
  }
}

const results = [
  ["Node", measure(load(source), makeCommands, megabytes, rounds)],
  ["engine (WebKitGTK)", await inEngine()],
];
console.log(`${rounds - 1} counted rounds, medians; the reference is JSON.parse of the command as one JSON string`);
console.log(`${"".padEnd(20)}${"command".padEnd(20)}   MB   parseCurl   JSON.parse   ratio   URL read`);
for (const [where, rows] of results) {
  for (const r of rows) {
    console.log(
      `${where.padEnd(20)}${r.name.padEnd(20)}${r.megabytes.toFixed(2).padStart(5)}${r.ours.toFixed(1).padStart(9)} ms${r.native.toFixed(1).padStart(10)} ms${(r.ours / r.native).toFixed(2).padStart(7)}x   ${r.url === "https://api.example.com/v1/items" ? "yes" : "no"}`,
    );
  }
}
