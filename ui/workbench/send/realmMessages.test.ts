import { normalizeRequest } from "../../store/normalize";
import { readRealmMessage, storableCopy, VALUE_DEPTH_LIMIT } from "./realmMessages";

function nested(levels: number): unknown {
  let value: unknown = "leaf";
  for (let i = 0; i < levels; i++) value = [value];
  return value;
}

function holdingItself(): unknown {
  const outer: Record<string, unknown> = { list: [] };
  (outer.list as unknown[]).push({ back: outer });
  return outer;
}

// A value of a few dozen objects whose JSON text would be 2^40 leaves long.
function sharedTwice(levels: number): unknown {
  let value: unknown = 1;
  for (let i = 0; i < levels; i++) value = [value, value];
  return value;
}

describe("storableCopy", () => {
  it.each<[string, unknown, unknown]>([
    [
      "text, numbers, booleans and null",
      { s: "é\u{1F600}", n: -1.5e300, t: true, f: false, z: null },
      { s: "é\u{1F600}", n: -1.5e300, t: true, f: false, z: null },
    ],
    ["an undefined member, left out as JSON does", { a: undefined, b: 1 }, { b: 1 }],
    ["holes and undefined in a list, null as JSON writes them", [1, , undefined, 4], [1, null, null, 4]],
    [
      "a part shared without a cycle, written twice",
      (() => {
        const tag = { t: 1 };
        return { a: tag, b: [tag] };
      })(),
      { a: { t: 1 }, b: [{ t: 1 }] },
    ],
    ["nesting at the limit", nested(VALUE_DEPTH_LIMIT), nested(VALUE_DEPTH_LIMIT)],
    ["a top-level undefined", undefined, undefined],
    ["an object without a prototype", Object.assign(Object.create(null) as object, { k: "v" }), { k: "v" }],
  ])("keeps %s", (_name, value, expected) => {
    const copied = storableCopy(value);
    expect(copied).toEqual({ ok: true, value: expected });
    // What is kept now is exactly what a restart reads back.
    if (copied.ok && copied.value !== undefined) expect(JSON.parse(JSON.stringify(copied.value))).toEqual(copied.value);
  });

  it("keeps a member named __proto__ as a member, not as the copy's prototype", () => {
    const copied = storableCopy(JSON.parse('{"__proto__": {"polluted": true}, "a": 1}'));
    expect(copied.ok).toBe(true);
    const value = (copied as { value: Record<string, unknown> }).value;
    expect(Object.getPrototypeOf(value)).toBe(Object.prototype);
    expect(Object.keys(value)).toEqual(["__proto__", "a"]);
    expect(JSON.stringify(value)).toBe('{"__proto__":{"polluted":true},"a":1}');
  });

  it("gives a copy that shares nothing with what it was given", () => {
    const given = { list: [{ deep: "x" }] };
    const copied = storableCopy(given) as { value: typeof given };
    expect(copied.value.list).not.toBe(given.list);
    expect(copied.value.list[0]).not.toBe(given.list[0]);
  });

  it.each<[string, unknown, string]>([
    ["a BigInt deep inside", { a: [{ b: 10n }] }, "a BigInt"],
    ["a value holding itself through a list", holdingItself(), "a value that holds itself"],
    ["NaN", { n: NaN }, "a number that is not finite (NaN)"],
    ["Infinity", [-Infinity], "a number that is not finite (-Infinity)"],
    ["a Map", { m: new Map([["k", 1]]) }, "a Map"],
    ["a Set", new Set([1]), "a Set"],
    ["a Date", { when: new Date(0) }, "a Date"],
    ["a RegExp", /x/, "a RegExp"],
    ["a typed array", new Uint8Array(2), "a Uint8Array"],
    ["an ArrayBuffer", new ArrayBuffer(2), "an ArrayBuffer"],
    ["a boxed number", new Number(3), "a Number"],
    ["an Error", new Error("x"), "an Error"],
    ["a function", { f: () => 1 }, "a function"],
    ["a symbol", [Symbol("s")], "a symbol"],
    [
      "nesting one past the limit",
      nested(VALUE_DEPTH_LIMIT + 1),
      `values nested deeper than ${VALUE_DEPTH_LIMIT} levels`,
    ],
    [
      "nesting far past the limit, without overflowing the stack",
      nested(200_000),
      `values nested deeper than ${VALUE_DEPTH_LIMIT} levels`,
    ],
    [
      "a getter that throws",
      {
        get bad() {
          throw new Error("boom");
        },
      },
      "a value that cannot be read (Error: boom)",
    ],
  ])("refuses %s", (_name, value, reason) => {
    expect(storableCopy(value)).toEqual({ ok: false, reason });
  });

  // A small count limit shows the bound without building a million copies.
  it.each<[string, unknown]>([
    ["a small value that shares its parts into a huge text", sharedTwice(40)],
    [
      "a sparse list of a billion places",
      (() => {
        const a: unknown[] = [];
        a[1e9] = 1;
        return a;
      })(),
    ],
  ])("refuses %s by counting every visit", (_name, value) => {
    expect(storableCopy(value, { depth: VALUE_DEPTH_LIMIT, count: 1000 })).toEqual({
      ok: false,
      reason: "more than 1000 values",
    });
  });

  it("counts a shared part once for each place it is written", () => {
    // 2^10 - 1 places: one more than the limit allows is refused.
    expect(storableCopy(sharedTwice(9), { depth: VALUE_DEPTH_LIMIT, count: 1023 }).ok).toBe(true);
    expect(storableCopy(sharedTwice(9), { depth: VALUE_DEPTH_LIMIT, count: 1022 }).ok).toBe(false);
  });
});

describe("readRealmMessage", () => {
  const request = { method: "GET", url: "http://x/" };

  it.each<[string, unknown, unknown]>([
    ["a start", { type: "start" }, { type: "start" }],
    [
      "a set, with its value copied the way JSON keeps it",
      { type: "set", name: "v", value: [undefined, { a: undefined }] },
      { type: "set", name: "v", value: [null, {}] },
    ],
    [
      "a done with the request and reply, both as the store reads them",
      { type: "done", req: { ...request, name: 7 }, res: { status: 200, time: 5 }, error: null },
      { type: "done", req: normalizeRequest({ ...request, name: "7" }), res: { status: 200, time: "5" }, error: null },
    ],
    [
      "a done with a failure and a request out of shape, which is not kept",
      { type: "done", req: { ...request, headers: "boom" }, res: undefined, error: "Error: x" },
      { type: "done", req: null, res: undefined, error: "Error: x" },
    ],
    [
      "a done with a failure and nothing to keep",
      { type: "done", req: null, res: null, error: "Error: x" },
      { type: "done", req: null, res: null, error: "Error: x" },
    ],
  ])("reads %s", (_name, data, message) => {
    expect(readRealmMessage(data)).toEqual({ ok: true, message });
  });

  it.each<[string, unknown, string]>([
    ["a text", "done", "Error: The script sent a message that is not understood (string)"],
    ["null", null, "Error: The script sent a message that is not understood (null)"],
    ["a list", [{ type: "start" }], "Error: The script sent a message that is not understood (a list)"],
    [
      "a message of no kind",
      { name: "x", value: 1 },
      "Error: The script sent a message that is not understood (of no kind)",
    ],
    [
      "a message of an unknown kind",
      { type: "eval" },
      'Error: The script sent a message that is not understood (of the kind "eval")',
    ],
    [
      "a set without a name",
      { type: "set", value: 1 },
      "Error: The script sent a message that is not understood (a variable name that is not text)",
    ],
    [
      "a set of a BigInt",
      { type: "set", name: "n", value: 1n },
      "TypeError: The value for n cannot be stored: it holds a BigInt",
    ],
    [
      "a set of a value holding itself",
      { type: "set", name: "o", value: holdingItself() },
      "TypeError: The value for o cannot be stored: it holds a value that holds itself",
    ],
    [
      "a done whose error is not text",
      { type: "done", req: request, res: null, error: 5 },
      "Error: The script sent a message that is not understood (an error that is not text)",
    ],
    [
      "a done whose request is a list",
      { type: "done", req: [], res: null, error: null },
      "Error: The script sent a message that is not understood (a request that is not an object)",
    ],
    [
      "a done with neither request nor error",
      { type: "done", req: null, res: null, error: null },
      "Error: The script sent a message that is not understood (no request and no error)",
    ],
    [
      "a done whose reply is a number",
      { type: "done", req: request, res: 5, error: null },
      "Error: The script sent a message that is not understood (a reply that is not an object)",
    ],
    [
      "a done whose request holds a Date",
      { type: "done", req: { ...request, at: new Date() }, error: null },
      "TypeError: req cannot be stored: it holds a Date",
    ],
    [
      "a done whose reply holds a BigInt",
      { type: "done", req: request, res: { status: 200n }, error: null },
      "TypeError: res cannot be stored: it holds a BigInt",
    ],
    ...(
      [
        ["req.headers as text", { headers: "boom" }, "req.headers must be a list of rows, not text"],
        ["req.params as a number", { params: 5 }, "req.params must be a list of rows, not a number"],
        ["req.url as an object", { url: {} }, "req.url must be text, not an object"],
        [
          "a row that is not one",
          { formData: [{ key: "a" }, "b"] },
          "req.formData[1] must be a row with a key and a value, not text",
        ],
        [
          "a row's key as a list",
          { urlEncoded: [{ key: [], value: "" }] },
          "req.urlEncoded[0].key must be text, not a list",
        ],
        ["req.bodyType as null", { bodyType: null }, "req.bodyType must be text, not null"],
      ] as const
    ).map(([name, fields, fault]): [string, unknown, string] => [
      `a done whose ${name}`,
      { type: "done", req: { ...request, ...fields }, res: undefined, error: null },
      `TypeError: ${fault}`,
    ]),
    ...(
      [
        ["res.status as an object", { status: {} }, "res.status must be a number or text, not an object"],
        ["res.body as a list", { body: [1] }, "res.body must be text, not a list"],
        ["res.headers as text", { headers: "x" }, "res.headers must be an object of texts, not text"],
        ["header value as null", { headers: { "x-a": null } }, 'res.headers["x-a"] must be text, not null'],
      ] as const
    ).map(([name, fields, fault]): [string, unknown, string] => [
      `a done whose ${name}`,
      { type: "done", req: request, res: { status: 200, ...fields }, error: null },
      `TypeError: ${fault}`,
    ]),
  ])("refuses %s with the text the run fails with", (_name, data, text) => {
    expect(readRealmMessage(data)).toEqual({ ok: false, text });
  });
});
