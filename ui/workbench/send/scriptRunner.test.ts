import type { Request } from "../../store/records";
import {
  createScriptRunner,
  isInertScript,
  SCRIPT_REALM_SOURCE,
  ScriptFailure,
  type ScriptResult,
} from "./scriptRunner";
import { makeRequest, reply, row } from "./testing/builders";
import { nodeWorkerFactory } from "./testing/nodeWorker";

// The realm's own script runs in a Node worker thread here; the engine runs
// the same text in a Web Worker.
function run(
  code: string,
  options: { req?: Request; res?: unknown; vars?: Record<string, unknown>; limitMs?: number } = {},
) {
  const sets: Array<[string, unknown]> = [];
  const runner = createScriptRunner({
    createWorker: nodeWorkerFactory(SCRIPT_REALM_SOURCE),
    timeLimitMs: options.limitMs ?? 10_000,
  });
  const outcome = runner({
    code,
    variables: new Map(Object.entries(options.vars ?? {})),
    req: options.req ?? makeRequest(),
    res: options.res,
    onSet: (name, value) => sets.push([name, value]),
  });
  return { outcome, sets };
}

async function failure(outcome: Promise<ScriptResult>): Promise<ScriptFailure> {
  const error: unknown = await outcome.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(ScriptFailure);
  return error as ScriptFailure;
}

describe("user script realm", () => {
  it("reports every env.set in call order and lets get see earlier sets", async () => {
    const { outcome, sets } = run(
      `env.set("b", "1"); env.set("a", env.get("b") + "2"); env.set("b", 3);
       env.set("seen", [env.get("a"), ...["missing", "constructor", "toString"].map((n) => env.get(n) === undefined)]);`,
      { vars: { a: "old" } },
    );
    await outcome;
    expect(sets).toEqual([
      ["b", "1"],
      ["a", "12"],
      ["b", 3],
      ["seen", ["12", true, true, true]],
    ]);
  });

  it.each([
    ["a failed assert without a message", "assert(false)", "Error: Assertion failed"],
    ["a failed assert with an empty message", "assert(0, '')", "Error: Assertion failed"],
    [
      "a failed assert with a message",
      "assert(res === undefined && false, 'status must be 200')",
      "Error: status must be 200",
    ],
    ["a thrown error of another kind", "null.x", /^TypeError: /],
    ["a thrown text, unchanged", "throw 'plain words'", "plain words"],
    ["a thrown number", "throw 42", "42"],
    ["a syntax error", "if (", /^SyntaxError: /],
    ["a thrown null", "throw null", "null"],
  ])("fails with %s", async (_name, code, text) => {
    const error = await failure(run(code).outcome);
    if (typeof text === "string") expect(error.text).toBe(text);
    else expect(error.text).toMatch(text);
  });

  it("runs in sloppy mode and does nothing for a passing assert", async () => {
    const { outcome } = run("undeclared = 1; with ({}) {} assert(true, 'never'); return 5;");
    await expect(outcome).resolves.toMatchObject({ res: undefined });
  });

  it("hands back req and res as the script changed them", async () => {
    const req = makeRequest({ headers: [row("A", "1")], url: "http://x/" });
    const { outcome } = run(
      `req.url += "v2"; req.headers[0].value = "changed"; req.headers.push({ key: "B", value: "2", enabled: true });
       res.status = 299; res.body = "replaced"; res.headers.extra = "yes";`,
      { req, res: reply({ body: "{}" }) },
    );
    const result = await outcome;
    expect(result.req.url).toBe("http://x/v2");
    expect(result.req.headers).toEqual([row("A", "changed"), row("B", "2")]);
    expect(result.res).toMatchObject({ status: 299, body: "replaced", headers: { extra: "yes" } });
    // The page's own rows are copies the script never touched.
    expect(req.headers).toEqual([row("A", "1")]);
  });

  it("keeps the sets and the request changes made before a failure", async () => {
    const { outcome, sets } = run(
      `env.set("token", "t1"); req.method = "PUT"; assert(false, "stop"); env.set("late", 1);`,
    );
    const error = await failure(outcome);
    expect(error.text).toBe("Error: stop");
    expect(error.req?.method).toBe("PUT");
    expect(sets).toEqual([["token", "t1"]]);
  });

  it("stops a script that never ends at its limit, keeping its earlier sets", async () => {
    const { outcome, sets } = run(`env.set("before", "yes"); for (;;) {}`, { limitMs: 300 });
    const error = await failure(outcome);
    expect(error.text).toBe("Error: Script timed out (0.3s limit exceeded)");
    expect(sets).toEqual([["before", "yes"]]);
  });

  it("cannot see the realm's own helpers", async () => {
    const { outcome, sets } = run(
      `env.set("names", [typeof post, typeof values, typeof job, typeof describe, typeof localStorage, typeof document]);`,
    );
    await outcome;
    expect(sets).toEqual([["names", ["undefined", "undefined", "undefined", "undefined", "undefined", "undefined"]]]);
  });

  it.each([
    ["a value that cannot be copied fails its env.set call", "env.set('f', function () {})", /DataCloneError/],
    ["a request left with a function fails the run", "req.hook = function () {}", /DataCloneError/],
    // Values JSON cannot write would stop every later write of the project list.
    ["a BigInt fails its env.set call", "env.set('n', 10n)", /^TypeError: .*cannot be stored/],
    [
      "a value holding itself fails its env.set call",
      "var o = {}; o.me = [o]; env.set('o', o)",
      /^TypeError: .*cannot be stored/,
    ],
    // Structured cloning keeps these, but JSON would store {} or a text.
    [
      "a Map fails its env.set call",
      "env.set('m', { inner: new Map() })",
      "TypeError: The value for m cannot be stored: it holds a Map",
    ],
    [
      "a Date fails its env.set call",
      "env.set('d', [new Date()])",
      "TypeError: The value for d cannot be stored: it holds a Date",
    ],
    [
      "NaN fails its env.set call",
      "env.set('n', 0 / 0)",
      "TypeError: The value for n cannot be stored: it holds a number that is not finite (NaN)",
    ],
    [
      "a value nested too deeply fails its env.set call",
      "var v = 1; for (var i = 0; i < 101; i++) v = [v]; env.set('v', v)",
      "TypeError: The value for v cannot be stored: it holds values nested deeper than 100 levels",
    ],
    // Local storage could never hold it, so every later save would fail.
    [
      "a value larger than local storage fails its env.set call",
      "env.set('huge', 'a'.repeat(6e6))",
      "TypeError: The value for huge cannot be stored: it takes 6.0 MB, more than the 5.2 MB local storage holds in all",
    ],
    [
      "a value past U+00FF counts two bytes a character",
      "env.set('wide', '\u20ac'.repeat(3e6))",
      "TypeError: The value for wide cannot be stored: it takes 6.0 MB, more than the 5.2 MB local storage holds in all",
    ],
  ])("%s", async (_name, code, text) => {
    const { outcome, sets } = run(code);
    expect((await failure(outcome)).text).toMatch(text);
    expect(sets).toEqual([]);
  });

  it.each([
    ["a request left holding itself", "req.self = req"],
    ["a request left with a BigInt", "req.headers[0] = { key: 'n', value: 1n, enabled: true }"],
    ["a reply left holding itself", "res.headers.again = res.headers"],
    ["a reply left with a BigInt", "res.status = 200n"],
  ])("refuses %s, handing nothing back to be kept", async (_name, code) => {
    const { outcome, sets } = run(`env.set("before", "kept"); ${code}`, {
      req: makeRequest({ headers: [row("A", "1")] }),
      res: reply(),
    });
    const error = await failure(outcome);
    expect(error.text).toMatch(/^TypeError: .*cannot be stored/);
    expect(error.req).toBeUndefined();
    expect(sets).toEqual([["before", "kept"]]);
  });

  // The script shares its worker with the realm and can post messages of
  // its own; the page reads each as if it came from outside.
  it.each([
    [
      "a set of a BigInt",
      `self.postMessage({ type: "set", name: "n", value: 10n })`,
      "TypeError: The value for n cannot be stored: it holds a BigInt",
    ],
    [
      "a set of a value that holds itself",
      `var o = {}; o.o = [o]; self.postMessage({ type: "set", name: "o", value: o })`,
      "TypeError: The value for o cannot be stored: it holds a value that holds itself",
    ],
    [
      "a set of a Map",
      `self.postMessage({ type: "set", name: "m", value: new Map([[1, 2]]) })`,
      "TypeError: The value for m cannot be stored: it holds a Map",
    ],
    [
      "a set larger than local storage",
      `self.postMessage({ type: "set", name: "huge", value: "a".repeat(6e6) })`,
      "TypeError: The value for huge cannot be stored: it takes 6.0 MB, more than the 5.2 MB local storage holds in all",
    ],
    [
      "a set without a name",
      `self.postMessage({ type: "set", value: "v" })`,
      "Error: The script sent a message that is not understood (a variable name that is not text)",
    ],
    ["a bare text", `self.postMessage("done")`, "Error: The script sent a message that is not understood (string)"],
    [
      "a message of another kind",
      `self.postMessage({ type: "apply", req: {} })`,
      'Error: The script sent a message that is not understood (of the kind "apply")',
    ],
    [
      "a done with a request that holds itself",
      `var r = { url: "x" }; r.r = r; self.postMessage({ type: "done", req: r, error: null })`,
      "TypeError: req cannot be stored: it holds a value that holds itself",
    ],
    [
      "a done whose reply holds a BigInt",
      `self.postMessage({ type: "done", req: req, res: { status: 1n }, error: null })`,
      "TypeError: res cannot be stored: it holds a BigInt",
    ],
    // Starting the clock again would let the script run past its limit.
    [
      "a second start, then runs on",
      `self.postMessage({ type: "start" }); for (;;) {}`,
      "Error: The script sent a message that is not understood (a second start)",
    ],
  ])("fails a run whose script posts %s itself, applying nothing of it", async (_name, code, text) => {
    const { outcome, sets } = run(`env.set("before", "kept"); ${code}; env.set("after", 1);`, { limitMs: 60_000 });
    const error = await failure(outcome);
    expect(error.text).toBe(text);
    expect(error.req).toBeUndefined();
    expect(sets).toEqual([["before", "kept"]]);
  });

  it("lets a script catch the refusal of a value too large, and keeps one that fits", async () => {
    const { outcome, sets } = run(
      `try { env.set("huge", "a".repeat(6e6)); } catch (e) { env.set("caught", e.name); }
       env.set("fits", "a".repeat(3e6));`,
    );
    await outcome;
    expect(sets.map(([name, value]) => [name, String(value).length])).toEqual([
      ["caught", "TypeError".length],
      ["fits", 3e6],
    ]);
  });

  it("keeps a value posted by the script itself the way JSON stores it", async () => {
    const { outcome, sets } = run(
      `self.postMessage({ type: "set", name: "v", value: [undefined, { gone: undefined, kept: 1 }] })`,
    );
    await outcome;
    expect(sets).toEqual([["v", [null, { kept: 1 }]]]);
  });

  it("keeps values that are only shared, not circular", async () => {
    const { outcome, sets } = run("var tag = { t: 1 }; env.set('pair', [tag, tag]); req.meta = { a: tag, b: tag };");
    const result = await outcome;
    expect(sets).toEqual([["pair", [{ t: 1 }, { t: 1 }]]]);
    expect(result.req).toMatchObject({ meta: { a: { t: 1 }, b: { t: 1 } } });
  });

  it("takes the network away before the script runs, and refuses to run where it cannot", async () => {
    const { outcome, sets } = run(
      `env.set("fetch", [typeof fetch, typeof self.fetch, typeof Object.getPrototypeOf(self).fetch]);`,
    );
    await outcome;
    expect(sets).toEqual([["fetch", ["undefined", "undefined", "undefined"]]]);

    // A way out the engine will not let go of.
    const pinned = `Object.defineProperty(globalThis, "EventSource", { value: function () {}, configurable: false });`;
    const runner = createScriptRunner({ createWorker: nodeWorkerFactory(pinned + SCRIPT_REALM_SOURCE) });
    const refused = runner({
      code: "env.set('ran', 1)",
      variables: new Map(),
      req: makeRequest(),
      res: undefined,
      onSet: () => {},
    });
    expect((await failure(refused)).text).toBe(
      "Error: Scripts cannot run here: their worker could not be closed off from the network",
    );
  });

  it("does not wait for timers the script starts", async () => {
    const { outcome, sets } = run(`setTimeout(() => env.set("late", 1), 0); env.set("now", 1);`);
    await outcome;
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(sets).toEqual([["now", 1]]);
  });

  it("fails a worker that never starts the script", async () => {
    const runner = createScriptRunner({ createWorker: nodeWorkerFactory(""), startLimitMs: 100, timeLimitMs: 60_000 });
    const outcome = runner({ code: "1", variables: new Map(), req: makeRequest(), res: undefined, onSet: () => {} });
    expect((await failure(outcome)).text).toBe("Error: The script's worker did not start");
  });

  it("fails clearly where no worker can be started", async () => {
    const runner = createScriptRunner({ createWorker: null });
    const outcome = runner({ code: "1", variables: new Map(), req: makeRequest(), res: undefined, onSet: () => {} });
    expect((await failure(outcome)).text).toMatch(/^Error: /);
  });
});

describe("isInertScript", () => {
  it.each([
    ["the default pre-request script", "// Pre-request script\n", true],
    ["blanks and line breaks", " \n\t\r\u2028 ", true],
    ["block and line comments", "/* a\n b */ // c\r\n// d", true],
    ["a comment followed by code on the next line", "// a\nenv.set('x', 1)", false],
    ["code after a block comment", "/* a */ x", false],
    ["an unclosed block comment, a syntax error to report", "/* never closed", false],
    ["a division, not a comment", "1 / 2", false],
  ])("%s: %s", (_name, code, inert) => {
    expect(isInertScript(code)).toBe(inert);
  });
});
