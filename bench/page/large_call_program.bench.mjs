// A large call must not hold up the window. The built program, driven by
// WebKitWebDriver under Xvfb, sends a POST with a large body (20 MiB by
// default) to a slow loopback server, and meanwhile the page times round
// trips of a cheap call ("plugin:app|version") one after another, until the
// POST is answered. The same round trips with nothing else in flight are the
// reference. It also reports how long the page's own thread is held while
// the call is handed over (writing the message and posting it, in the web
// process). Not a test: it prints figures.
//
//   node bench/page/large_call_program.bench.mjs [megabytes]   (QUORVELL_BIN)

import { createServer } from "node:http";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { ensureDisplay, removeScratch, scratchFolders, startSession } from "./engine.mjs";

ensureDisplay();

const megabytes = Number(process.argv[2] ?? 20);
const root = fileURLToPath(new URL("../../", import.meta.url));
const binary = process.env.QUORVELL_BIN ?? join(root, "build", "quorvell");

// Slow on purpose: it waits before reading the body and again before it
// answers, so the large call stays in flight while the round trips are timed.
let received = 0;
const server = createServer((req, res) => {
  let bytes = 0;
  req.pause();
  setTimeout(() => req.resume(), 1000);
  req.on("data", (chunk) => (bytes += chunk.length));
  req.on("end", () => {
    received = bytes;
    setTimeout(() => res.writeHead(200, { "content-type": "application/json" }).end(`{"received":${bytes}}`), 1500);
  });
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(undefined)));
const url = `http://127.0.0.1:${/** @type {import("node:net").AddressInfo} */ (server.address()).port}/upload`;

// The body is a JSON document on one line, as an API client sends it: many
// quotes, which the message escapes, and a few letters beyond Latin-1, so the
// engine holds the text in two-byte form.
const MEASURE = `
  const [url, megabytes, rounds] = arguments;
  const done = arguments[arguments.length - 1];
  const bridge = window.__QUORVELL__;
  const roundTrips = async (keepOn) => {
    const times = [];
    while (times.length < 5000 && keepOn(times.length)) {
      const started = performance.now();
      await bridge.invoke("plugin:app|version", {});
      times.push(performance.now() - started);
    }
    return times;
  };
  (async () => {
    const items = [];
    for (let i = 0, length = 0; length < megabytes * 1024 * 1024; i++) {
      const item = JSON.stringify({ id: i, name: "Item " + i + " \u2014 caf\u00e9", tags: ["a", "b"], owner: { id: i % 500 } });
      items.push(item);
      length += item.length + 1;
    }
    const body = "[" + items.join(",") + "]";
    const args = { req: { method: "POST", url, headers: { "content-type": "application/json" }, body } };
    let started = performance.now();
    JSON.stringify({ cmd: "handle_api_request", args });
    const stringify = performance.now() - started;

    const reference = await roundTrips((n) => n < rounds);
    let settled = false;
    started = performance.now();
    const call = bridge.invoke("handle_api_request", args).then(
      (answer) => ({ ok: true, answer }),
      (error) => ({ ok: false, error: String(error) }),
    );
    const handOver = performance.now() - started;
    call.then(() => { settled = true; });
    const during = await roundTrips(() => !settled);
    const outcome = await call;
    done({ reference, during, handOver, stringify, total: performance.now() - started, outcome, bodyLength: body.length });
  })().catch((e) => done({ failed: String(e) }));
`;

const { path: scratch, env } = scratchFolders();
const { session, end } = await startSession(binary, [], env);

const summary = (times) => {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { count: sorted.length, median: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1] };
};

try {
  for (let i = 0; i < 200; i++) {
    const ready = await session("POST", "/execute/sync", {
      script: "return document.readyState === 'complete' && !!window.__QUORVELL__;",
      args: [],
    });
    if (ready) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await session("POST", "/timeouts", { script: 120_000 });
  const result = await session("POST", "/execute/async", { script: MEASURE, args: [url, megabytes, 200] });
  if (result.failed) throw new Error(result.failed);
  if (!result.outcome.ok) throw new Error(`the large call failed: ${result.outcome.error}`);
  if (received === 0) throw new Error("the server saw no body");

  const ms = (value) => `${value.toFixed(1).padStart(8)} ms`;
  const reference = summary(result.reference);
  const during = summary(result.during);
  console.log(
    `large call: POST of ${(result.bodyLength / 1024 / 1024).toFixed(1)} MiB of JSON text (${(received / 1024 / 1024).toFixed(1)} MiB on the wire) to a slow server on 127.0.0.1`,
  );
  console.log(
    `${"round trips of plugin:app|version".padEnd(36)}${"count".padStart(8)}   ${"median".padStart(11)}   ${"p95".padStart(11)}   ${"max".padStart(11)}`,
  );
  for (const [label, s] of /** @type {const} */ ([
    ["with nothing else in flight", reference],
    ["while the large call is in flight", during],
  ])) {
    console.log(`${label.padEnd(36)}${String(s.count).padStart(8)}   ${ms(s.median)}   ${ms(s.p95)}   ${ms(s.max)}`);
  }
  console.log(
    `ratio while in flight / reference: max ${(during.max / reference.max).toFixed(1)}, p95 ${(during.p95 / reference.p95).toFixed(1)}`,
  );
  console.log(
    `page thread held by the hand-over (web process): ${ms(result.handOver)}, of which writing the message: ${ms(result.stringify)}`,
  );
  console.log(`large call answered after ${ms(result.total)}`);
  console.log("budget: a cheap call's round trip at most 100 ms while the large call is in flight");
} finally {
  await end();
  server.close();
  removeScratch(scratch);
}
