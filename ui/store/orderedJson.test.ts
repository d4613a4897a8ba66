import { normalizeProjects } from "./normalize";
import { parseJsonKeepingOrder, parseProjectList, projectJsonText, projectListText } from "./orderedJson";
import { ExactNumber } from "./variableValues";

const inEnvironments = (path: readonly (string | number)[]) =>
  (path.length === 2 || path.length === 3) && typeof path[0] === "number" && path[1] === "environments";

// Ordinary records, with the kinds of members JSON.stringify treats specially.
const ordinary = () => [
  {
    id: "p1",
    name: 'Shop "main" \\ ü',
    collections: [
      { id: "0.5", name: "C", requests: [{ method: "GET", url: "a\nb", n: 1.5e-7, skip: undefined }], folders: [] },
    ],
    environments: { "No Environment": {}, Dev: { host: "h", port: "80" } },
    history: [{ id: "h", response: { status: 200, body: '{\n  "a": 1\n}', headers: {} }, list: [undefined, null] }],
    activeEnv: "Dev",
  },
  { id: "p2", name: "Bare" },
];

function withMaps(projects: ReturnType<typeof ordinary>) {
  return projects.map((project) =>
    project.environments
      ? {
          ...project,
          environments: new Map(
            Object.entries(project.environments).map(([name, variables]) => [name, new Map(Object.entries(variables))]),
          ),
        }
      : project,
  );
}

describe("projectListText", () => {
  it.each([0, 2])("writes ordinary records byte for byte as JSON.stringify does (indent %i)", (indent) => {
    const expected = JSON.stringify(ordinary(), null, indent);
    expect(projectListText(ordinary(), indent)).toBe(expected);
    expect(projectListText(withMaps(ordinary()), indent)).toBe(expected);
  });

  it("writes a list again after an edit as JSON.stringify does, making the text of the replaced records alone", () => {
    const kept = { id: "c1", name: "Kept", requests: [{ id: "r", url: "a" }], folders: [] };
    const edited = { id: "c2", name: "Edited", requests: [{ id: "s", url: "b" }], folders: [] };
    const stored = ordinary()[0];
    const history: unknown[] = [{ id: "h", url: "c" }];
    const first = { ...withMaps([stored])[0], collections: [kept, edited], history };
    expect(projectListText([first])).toBe(JSON.stringify([{ ...stored, collections: [kept, edited], history }]));

    const changed = { ...edited, requests: [{ id: "s", url: "b?page=2" }] };
    // A list with holes and no-values writes them as the engine does.
    const longer = [...history, undefined, null];
    longer.length = 5;
    const second = { ...first, collections: [kept, changed], history: longer };
    const stringify = vi.spyOn(JSON, "stringify");
    const text = projectListText([second]);
    const made = stringify.mock.calls.map(([value]) => value);
    stringify.mockRestore();
    expect(text).toBe(JSON.stringify([{ ...stored, collections: [kept, changed], history: longer }]));
    expect(made).toContain(changed);
    expect(made).not.toContain(kept);
    expect(made).not.toContain(history[0]);
  });

  it("writes names that look like numbers in the Maps' order, in the engine's layout", () => {
    const project = {
      id: "p",
      environments: new Map<string, unknown>([
        [
          "2",
          new Map<string, unknown>([
            ["10", "ten"],
            ["1", 1],
            ["gone", undefined],
          ]),
        ],
        ["__proto__", new Map([["a", "b"]])],
        ["junk", 5],
        ["1", new Map()],
      ]),
      activeEnv: "2",
    };
    expect(projectListText([project], 2)).toBe(
      [
        "[",
        "  {",
        '    "id": "p",',
        '    "environments": {',
        '      "2": {',
        '        "10": "ten",',
        '        "1": 1',
        "      },",
        '      "__proto__": {',
        '        "a": "b"',
        "      },",
        '      "junk": 5,',
        '      "1": {}',
        "    },",
        '    "activeEnv": "2"',
        "  }",
        "]",
      ].join("\n"),
    );
    expect(projectListText([project])).toBe(
      '[{"id":"p","environments":{"2":{"10":"ten","1":1},"__proto__":{"a":"b"},"junk":5,"1":{}},"activeEnv":"2"}]',
    );
  });

  it("writes one project as the list writes each of its elements", () => {
    const project = {
      id: "p",
      environments: new Map([
        [
          "2",
          new Map([
            ["b", "1"],
            ["a", "2"],
          ]),
        ],
        ["1", new Map()],
      ]),
    };
    expect(projectJsonText(project)).toBe('{"id":"p","environments":{"2":{"b":"1","a":"2"},"1":{}}}');
    expect(projectListText([project])).toBe(`[${projectJsonText(project)}]`);
  });

  it("round-trips the order through parseProjectList and the normaliser", () => {
    const environments = new Map([
      ["No Environment", new Map()],
      [
        "3",
        new Map([
          ["2", "x"],
          ["10", "y"],
          ["1", "z"],
        ]),
      ],
      ["0", new Map([["__proto__", "p"]])],
    ]);
    const [project] = normalizeProjects(parseProjectList(projectListText([{ id: "p", name: "P", environments }], 2)))!;
    expect([...project.environments!.keys()]).toEqual(["No Environment", "3", "0"]);
    expect([...project.environments!.get("3")!]).toEqual([
      ["2", "x"],
      ["10", "y"],
      ["1", "z"],
    ]);
    expect([...project.environments!.get("0")!]).toEqual([["__proto__", "p"]]);
  });
});

// Variables of every kind a script can store, and an id longer than a
// double holds, as the compact list text the page writes.
const VALUES_TEXT =
  '[{"id":"p","name":"P","collections":[],"history":[],"environments":{"No Environment":{},"Dev":' +
  '{"list":[1,"a",{"n":12345678901234567890}],"nothing":null,"count":3,"region":"fra1",' +
  '"id":12345678901234567890,"tiny":1e-400,"on":true,"obj":{"id":7}}},"activeEnv":"Dev"}]';

describe("variables that are not text", () => {
  it("come back from a read and a write byte for byte, every digit kept", () => {
    const projects = normalizeProjects(parseProjectList(VALUES_TEXT))!;
    const dev = projects[0].environments!.get("Dev")!;
    expect(Object.fromEntries(dev)).toEqual({
      list: [1, "a", { n: new ExactNumber("12345678901234567890") }],
      nothing: null,
      count: 3,
      region: "fra1",
      id: new ExactNumber("12345678901234567890"),
      tiny: new ExactNumber("1e-400"),
      on: true,
      obj: { id: 7 },
    });
    expect(projectListText(projects)).toBe(VALUES_TEXT);
  });

  it("keep their values through the indented file form", () => {
    const projects = normalizeProjects(parseProjectList(VALUES_TEXT))!;
    const file = projectListText(projects, 2);
    expect(file).toContain('\n        "id": 12345678901234567890,\n');
    expect(file).toContain('\n        "obj": {\n          "id": 7\n        }\n');
    expect(projectListText(normalizeProjects(parseProjectList(file))!)).toBe(VALUES_TEXT);
  });

  it.each([
    ["negative zero", "-0"],
    ["negative zero with a fraction and a power", "[-0.0,-0e3,0]"],
    ["names like numbers inside a value, with no number anywhere", '{"b":"x","2":[{"10":"y","a":"z"}],"1":"w"}'],
    ["names like numbers beside numbers", '{"z":1,"0":-0}'],
  ])("keep %s as written, through a restart and through the file form", (_name, value) => {
    const text = `[{"id":"p","name":"P","collections":[],"history":[],"environments":{"Dev":{"v":${value}}}}]`;
    const projects = normalizeProjects(parseProjectList(text))!;
    expect(projectListText(projects)).toBe(text);
    expect(projectListText(normalizeProjects(parseProjectList(projectListText(projects, 2)))!)).toBe(text);
  });

  it("take the engine's own reader when no variable holds a number", () => {
    const text = '[{"id":"p","environments":{"Dev":{"list":["a"],"nothing":null,"obj":{"k":"v"}}}}]';
    expect((parseProjectList(text) as { environments: unknown }[])[0].environments).not.toBeInstanceOf(Map);
  });
});

describe("parseProjectList", () => {
  it("gives what JSON.parse gives while no name would be reordered", () => {
    const text = JSON.stringify(ordinary());
    const value = parseProjectList(text) as { environments?: unknown }[];
    expect(value).toEqual(JSON.parse(text));
    expect(value[0].environments).not.toBeInstanceOf(Map);
  });

  it("reads only the environments of a project in order, leaving other members plain", () => {
    const text =
      '[{"id":"p","extra":{"2":"a","1":"b"},"environments":{"Dev":{"2":"a","1":"b"}}},{"environments":{"x":{}}}]';
    const [first, second] = parseProjectList(text) as Record<string, unknown>[];
    expect([...(first.environments as Map<string, Map<string, string>>).get("Dev")!.keys()]).toEqual(["2", "1"]);
    expect(first.extra).toEqual({ 1: "b", 2: "a" });
    expect(first.extra).not.toBeInstanceOf(Map);
    expect(second.environments).toBeInstanceOf(Map);
  });

  it.each(["", "[{", '[{"environments":{"1":{}}}', "[1,]", "{} x"])("refuses %j like JSON.parse", (text) => {
    expect(() => parseProjectList(text)).toThrow(SyntaxError);
  });
});

describe("parseJsonKeepingOrder", () => {
  it.each([
    ["escapes", String.raw`["a\"b", "c\\", "\\\"", "\u00fc\n\t\/", "\ud83d\ude00"]`],
    ["numbers", "[0, -0, 1.5, -2e3, 1E+2, 3e-2, 12345678901234567890]"],
    ["literals and nesting", ' { "a" : [ true , false , null , { } , [ ] ] , "b" : { "c" : { "d" : "" } } } '],
    ["duplicates keep the last value in the first place", '{"a":1,"b":2,"a":3}'],
    ["a member named __proto__", '{"__proto__":{"x":1},"y":2}'],
  ])("reads %s as JSON.parse does", (_label, text) => {
    expect(parseJsonKeepingOrder(text, () => false)).toEqual(JSON.parse(text));
  });

  it("keeps a read __proto__ member an own member", () => {
    const value = parseJsonKeepingOrder('{"__proto__":{"x":1}}', () => false) as object;
    expect(Object.getPrototypeOf(value)).toBe(Object.prototype);
    expect(Object.keys(value)).toEqual(["__proto__"]);
  });

  it.each([
    "",
    " ",
    "[1,]",
    "[1 2]",
    '{"a" 1}',
    '{"a":1,}',
    "{a:1}",
    '"unterminated',
    '"bad \\x escape"',
    '"raw \u0001 control"',
    "01",
    "1.",
    "-",
    "tru",
    "[1] [2]",
    "NaN",
  ])("refuses %j as JSON.parse does", (text) => {
    expect(() => JSON.parse(text)).toThrow(SyntaxError);
    expect(() => parseJsonKeepingOrder(text, () => true)).toThrow(SyntaxError);
  });

  it("gives Maps only where asked, with duplicates in the first one's place", () => {
    const value = parseJsonKeepingOrder(
      '[{"environments":{"b":{"2":"x","1":"y","2":"z"},"a":{}},"other":{"2":1}}]',
      inEnvironments,
    ) as {
      environments: Map<string, Map<string, string>>;
      other: unknown;
    }[];
    expect([...value[0].environments.keys()]).toEqual(["b", "a"]);
    expect([...value[0].environments.get("b")!]).toEqual([
      ["2", "z"],
      ["1", "y"],
    ]);
    expect(value[0].other).toEqual({ 2: 1 });
  });
});
