import { ExactNumber, jsonText, readNumber, scriptValue, variableText } from "./variableValues";

describe("readNumber", () => {
  // A double is kept when it writes back to the same value; only digits a
  // double cannot hold make the text worth keeping.
  it.each([
    ["3", 3],
    ["-1.5", -1.5],
    ["1.0", 1],
    ["1.50e2", 150],
    ["0.1", 0.1],
    ["9007199254740992", 2 ** 53],
    ["1.7976931348623157e308", Number.MAX_VALUE],
    ["5e-324", Number.MIN_VALUE],
    ["0.000000000000000000000000", 0],
  ])("%s is a plain number", (text, value) => {
    expect(readNumber(text)).toBe(value);
  });

  it.each([
    "12345678901234567890",
    "9007199254740993",
    "-12345678901234567890",
    "0.1000000000000000055511151231257827",
    "3.14159265358979323846",
    "1e400",
    "-1e400",
    "1e-400",
    // A double writes negative zero back as 0.
    "-0",
    "-0.0e1",
  ])("%s keeps its text", (text) => {
    expect(readNumber(text)).toEqual(new ExactNumber(text));
  });
});

describe("jsonText", () => {
  const exact = new ExactNumber("12345678901234567890");

  it.each([0, 2])("writes what JSON.stringify writes when no exact number is inside (indent %i)", (indent) => {
    const value = { a: [1, "x", null, undefined, { b: true }], c: undefined, d: {}, e: [] };
    const gap = " ".repeat(indent);
    expect(jsonText(value, "", gap)).toBe(JSON.stringify(value, null, gap));
    expect(jsonText(value, gap, gap)).toBe(JSON.stringify(value, null, gap).replaceAll("\n", `\n${gap}`));
  });

  it("writes exact numbers as their text, in the same layout", () => {
    const value = { id: exact, list: [exact, 1, undefined], skip: undefined, deep: { n: exact } };
    expect(jsonText(value)).toBe(
      '{"id":12345678901234567890,"list":[12345678901234567890,1,null],"deep":{"n":12345678901234567890}}',
    );
    expect(jsonText(value, "", "  ")).toBe(
      [
        "{",
        '  "id": 12345678901234567890,',
        '  "list": [',
        "    12345678901234567890,",
        "    1,",
        "    null",
        "  ],",
        '  "deep": {',
        '    "n": 12345678901234567890',
        "  }",
        "}",
      ].join("\n"),
    );
  });
});

describe("jsonText of values held as they were read", () => {
  it("writes Maps as objects in their order, at any depth, in the engine's layout", () => {
    const value = [
      new Map<string, unknown>([
        ["b", 1],
        ["2", { c: new Map([["10", true]]) }],
      ]),
    ];
    expect(jsonText(value)).toBe('[{"b":1,"2":{"c":{"10":true}}}]');
    expect(jsonText(value, "", "  ")).toBe(
      '[\n  {\n    "b": 1,\n    "2": {\n      "c": {\n        "10": true\n      }\n    }\n  }\n]',
    );
  });

  it("writes a value 20,000 levels deep with an exact number at the bottom", () => {
    let value: unknown = new ExactNumber("12345678901234567890");
    for (let level = 0; level < 20_000; level++) value = { v: value };
    const text = jsonText(value)!;
    expect(text).toBe('{"v":'.repeat(20_000) + "12345678901234567890" + "}".repeat(20_000));
  });
});

describe("variableText and scriptValue", () => {
  it.each<[string, unknown, string]>([
    ["text stays text", "fra1", "fra1"],
    ["empty text", "", ""],
    ["null", null, "null"],
    ["0", 0, "0"],
    ["false", false, "false"],
    ["a list", ["a", 1], '["a",1]'],
    ["an exact number", new ExactNumber("12345678901234567890"), "12345678901234567890"],
    ["negative zero as written", new ExactNumber("-0"), "-0"],
    [
      "an object in the order read",
      new Map([
        ["b", 1],
        ["2", 2],
      ]),
      '{"b":1,"2":2}',
    ],
    ["infinity, which JSON would write as null", Infinity, "Infinity"],
  ])("%s shows as its text", (_label, value, text) => {
    expect(variableText(value)).toBe(text);
  });

  it("gives a script exact numbers as their text, anywhere in the value, and other values as they are", () => {
    const list = [1, { a: "b" }];
    expect(scriptValue(list)).toBe(list);
    expect(scriptValue(new ExactNumber("12345678901234567890"))).toBe("12345678901234567890");
    expect(scriptValue({ ids: [new ExactNumber("1e400"), 2], name: "n" })).toEqual({ ids: ["1e400", 2], name: "n" });
    expect(scriptValue([new Map([["2", new ExactNumber("-0")]])])).toEqual([{ 2: -0 }]);
    expect(Object.is((scriptValue([new ExactNumber("-0")]) as unknown[])[0], -0)).toBe(true);
  });
});
