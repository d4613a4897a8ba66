import type { ToastOptions } from "../toastOptions";
import { deepFreeze, entry, envMap, folder, project, request, varMap, workspace } from "../../test/builders";
import type { Project } from "../records";
import { ExactNumber } from "../variableValues";
import type { Workspace } from "../workspace";
import { workspaceFileName } from "./fileForms";
import { makeFileOps, type FileOps, type FileOpsDeps } from "./fileOps";

const JSON_FILTERS = [{ name: "JSON", extensions: ["json"] }];
const PATH = "/home/me/Documents/export.json";

// A stand-in for the shell: both dialogs answer `dialog()`, files live in a
// map, and the workspace is a plain variable that changes only through
// `updateWorkspace`.
function setup(
  start: Workspace,
  options: { dialog?: () => Promise<string | null>; files?: Record<string, string>; room?: number } = {},
) {
  let state = deepFreeze(start);
  const files = new Map(Object.entries(options.files ?? {}));
  const toasts: ToastOptions[] = [];
  let counter = 0;
  let folderCounter = 0;
  const dialog = options.dialog ?? (() => Promise.resolve(PATH));
  const deps = {
    pickFileToOpen: vi.fn((_filters: unknown) => dialog()),
    pickFileToSave: vi.fn((_name: string, _filters: unknown) => dialog()),
    loadTextFile: vi.fn(async (path: string) => {
      const text = files.get(path);
      if (text === undefined) throw `No such file: ${path}`;
      return text;
    }),
    saveTextFile: vi.fn(async (path: string, text: string) => {
      files.set(path, text);
    }),
    revealFile: vi.fn(() => Promise.resolve()),
    toast: (toast: ToastOptions) => String(toasts.push(toast)),
    now: () => new Date("2024-05-06T07:08:09Z"),
    storageRoom: () => options.room ?? 5 * 1024 * 1024,
    newId: vi.fn(() => `new${++counter}`),
    newFolderId: vi.fn(() => `0.${++folderCounter}`),
    getWorkspace: () => state,
    updateWorkspace: (change: (ws: Workspace) => Workspace) => {
      state = change(state);
    },
  } satisfies FileOpsDeps;
  return {
    ops: makeFileOps(deps),
    deps,
    files,
    toasts,
    get workspace() {
      return state;
    },
    set workspace(next: Workspace) {
      state = deepFreeze(next);
    },
  };
}

// Notices without their action, which the tests look at on their own.
const shown = (toasts: ToastOptions[]) => toasts.map(({ action, ...rest }) => ({ ...rest, action: action?.label }));

const OPERATIONS = [
  "exportWorkspace",
  "importWorkspace",
  "exportCollections",
  "importCollections",
] as const satisfies readonly (keyof FileOps)[];

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => consoleError.mockRestore());

describe("exporting", () => {
  it("writes the workspace byte for byte, offering the dated name, and can show the file", async () => {
    const shell = setup(
      workspace([
        project("p1", {
          name: "API",
          collections: [folder("0.5", { name: "Users", isOpen: true })],
          environments: envMap({ "No Environment": {}, Dev: { host: "localhost" } }),
          activeEnv: "Dev",
        }),
      ]),
    );
    await shell.ops.exportWorkspace();
    expect(shell.deps.pickFileToSave).toHaveBeenCalledWith("quorvell-workspace-2024-05-06.json", JSON_FILTERS);
    expect(shell.files.get(PATH)).toBe(
      [
        "[",
        "  {",
        '    "id": "p1",',
        '    "name": "API",',
        '    "collections": [',
        "      {",
        '        "id": "0.5",',
        '        "name": "Users",',
        '        "requests": [],',
        '        "folders": [],',
        '        "isOpen": true',
        "      }",
        "    ],",
        '    "history": [],',
        '    "environments": {',
        '      "No Environment": {},',
        '      "Dev": {',
        '        "host": "localhost"',
        "      }",
        "    },",
        '    "activeEnv": "Dev"',
        "  }",
        "]",
      ].join("\n"),
    );
    expect(shown(shell.toasts)).toEqual([
      { type: "success", title: "Workspace Exported", description: `Saved to: ${PATH}`, action: "View Location" },
    ]);
    shell.toasts[0].action!.onClick();
    expect(shell.deps.revealFile).toHaveBeenCalledWith(PATH);
  });

  it.each([
    [
      "the shown project's nested collections",
      workspace(
        [
          project("a"),
          project("b", {
            collections: [
              folder("f1", {
                folders: [
                  folder("f2", {
                    requests: [
                      { method: "GET", url: "/x", bodyType: "json", formData: [], urlEncoded: [], id: "r1", name: "X" },
                    ],
                  }),
                ],
              }),
            ],
          }),
        ],
        "b",
      ),
      '[\n  {\n    "id": "f1",\n    "name": "folder f1",\n    "requests": [],\n    "folders": [\n      {\n        "id": "f2",\n        "name": "folder f2",\n        "requests": [\n          {\n            "method": "GET",\n            "url": "/x",\n            "bodyType": "json",\n            "formData": [],\n            "urlEncoded": [],\n            "id": "r1",\n            "name": "X"\n          }\n        ],\n        "folders": [],\n        "isOpen": false\n      }\n    ],\n    "isOpen": false\n  }\n]',
    ],
    ["a project without collections", workspace([project("a")]), "[]"],
    ["no project at all", workspace([]), "[]"],
  ])("writes the collections file of %s", async (_label, start, text) => {
    const shell = setup(start);
    await shell.ops.exportCollections();
    expect(shell.deps.pickFileToSave).toHaveBeenCalledWith("quorvell-collections.json", JSON_FILTERS);
    expect(shell.files.get(PATH)).toBe(text);
    expect(shown(shell.toasts)).toEqual([
      { type: "success", title: "Collection Exported", description: `Saved to ${PATH}`, action: "View Location" },
    ]);
  });

  it.each([
    ["2024-03-01T00:30:00+02:00", "quorvell-workspace-2024-02-29.json"],
    ["2024-06-30T20:00:00-05:00", "quorvell-workspace-2024-07-01.json"],
    ["2023-12-31T23:59:59.999Z", "quorvell-workspace-2023-12-31.json"],
    ["2031-01-09T00:00:00Z", "quorvell-workspace-2031-01-09.json"],
  ])("names a workspace exported at %s after the UTC date", (instant, name) => {
    expect(workspaceFileName(new Date(instant))).toBe(name);
  });

  it.each([
    ["exportWorkspace", "the write", "forbidden path: /etc/x.json", "Could not export workspace data."],
    ["exportWorkspace", "the dialog", "The dialog could not be shown", "Could not export workspace data."],
    ["exportCollections", "the write", "forbidden path: /etc/x.json", "forbidden path: /etc/x.json"],
    ["exportCollections", "the dialog", "The dialog could not be shown", "The dialog could not be shown"],
  ] as const)("%s reports a failure of %s", async (operation, failing, error, description) => {
    const shell = setup(workspace([project("a")]), {
      dialog: failing === "the dialog" ? () => Promise.reject(error) : undefined,
    });
    shell.deps.saveTextFile.mockRejectedValue(error);
    const before = shell.workspace;
    await shell.ops[operation]();
    expect(shown(shell.toasts)).toEqual([{ type: "error", title: "Export Failed", description, action: undefined }]);
    expect(shell.workspace).toBe(before);
    expect(consoleError).toHaveBeenCalledTimes(operation === "exportCollections" ? 1 : 0);
  });
});

describe("importing a workspace", () => {
  it("adds back projects equal to the exported ones, unknown fields, histories and responses included", async () => {
    const exported: Project[] = [
      project("p1", {
        name: "Shop",
        owner: { team: "web" },
        history: [entry("h1", { url: "{{host}}/cart", note: "kept" })],
        collections: [folder("0.25", { colour: "red", requests: [request({ id: "r1", name: "Cart", flag: 1 })] })],
        // Names an object would reorder or take for its prototype.
        environments: new Map([
          ["No Environment", varMap()],
          ["__proto__", varMap({ token: "abc" })],
          [
            "2",
            new Map([
              ["10", "a"],
              ["__proto__", "p"],
              ["1", "b"],
            ]),
          ],
          ["1", varMap()],
        ]),
      }),
      project("p2", { name: "Empty" }),
    ];
    const source = setup(workspace(exported));
    await source.ops.exportWorkspace();

    const target = setup(workspace([]), { files: { [PATH]: source.files.get(PATH)! } });
    await target.ops.importWorkspace();
    expect(target.deps.pickFileToOpen).toHaveBeenCalledWith(JSON_FILTERS);
    expect(target.workspace.projects).toEqual(exported);
    const environments = target.workspace.projects[0].environments!;
    expect([...environments.keys()]).toEqual(["No Environment", "__proto__", "2", "1"]);
    expect([...environments.get("2")!]).toEqual([
      ["10", "a"],
      ["__proto__", "p"],
      ["1", "b"],
    ]);
    expect(target.workspace.activeProjectId).toBe("p1");
    expect(shown(target.toasts)).toEqual([
      {
        type: "success",
        title: "Workspace Imported",
        description: "Successfully imported 2 projects.",
        action: undefined,
      },
    ]);
  });

  it("keeps variables that are not text, every digit of a long id, and rows as found, through an import and an export", async () => {
    const fileProject = {
      id: "p1",
      name: "Values",
      collections: [
        folder("0.5", { requests: [request({ id: "r1", name: "R", headers: [{ key: "X-Bare", value: "1" }] })] }),
      ],
      history: [],
      environments: { "No Environment": { list: [1, "a"], nothing: null, count: 3, region: "fra1", id: "LONG_ID" } },
      activeEnv: "No Environment",
    };
    const file = JSON.stringify([fileProject], null, 2).replace('"LONG_ID"', "12345678901234567890");
    const shell = setup(workspace([]), { files: { [PATH]: file } });
    await shell.ops.importWorkspace();
    const [imported] = shell.workspace.projects;
    expect(Object.fromEntries(imported.environments!.get("No Environment")!)).toEqual({
      list: [1, "a"],
      nothing: null,
      count: 3,
      region: "fra1",
      id: new ExactNumber("12345678901234567890"),
    });
    expect(imported.collections[0].requests[0].headers).toStrictEqual([{ key: "X-Bare", value: "1" }]);

    shell.files.delete(PATH);
    await shell.ops.exportWorkspace();
    expect(shell.files.get(PATH)).toBe(file);
  });

  it.each([1, 3])("appends %i projects after the existing ones and keeps the selection", async (count) => {
    const incoming = Array.from({ length: count }, (_, i) => project(`in${i}`));
    const shell = setup(workspace([project("a"), project("b")], "b"), { files: { [PATH]: JSON.stringify(incoming) } });
    await shell.ops.importWorkspace();
    expect(shell.workspace.projects.map((p) => p.id)).toEqual(["a", "b", ...incoming.map((p) => p.id)]);
    expect(shell.workspace.activeProjectId).toBe("b");
    expect(shell.toasts[0].description).toBe(`Successfully imported ${count} projects.`);
  });

  it("makes imported records whole", async () => {
    const file = [{ id: "bare", name: "Bare", history: [{ id: "h", method: "GET", url: "/" }] }];
    const shell = setup(workspace([]), { files: { [PATH]: JSON.stringify(file) } });
    await shell.ops.importWorkspace();
    const [imported] = shell.workspace.projects;
    expect(imported.collections).toEqual([]);
    expect(imported.history[0].bodyType).toBe("json");
  });

  it("gives a new id to each project whose id is missing, empty or already taken", async () => {
    const file = [
      { id: "a", name: "clash with the list" },
      { id: "b", name: "first b" },
      { id: "b", name: "second b" },
      { name: "no id" },
      { id: "", name: "empty id" },
    ];
    const shell = setup(workspace([project("a")]), { files: { [PATH]: JSON.stringify(file) } });
    // The first id drawn is taken as well and must be drawn again.
    shell.deps.newId.mockReturnValueOnce("b");
    await shell.ops.importWorkspace();
    expect(shell.workspace.projects.map((p) => [p.id, p.name])).toEqual([
      ["a", "project a"],
      ["new1", "clash with the list"],
      ["b", "first b"],
      ["new2", "second b"],
      ["new3", "no id"],
      ["new4", "empty id"],
    ]);
    expect(shell.workspace.activeProjectId).toBe("a");
  });

  it("applies to the list as it is when the file has been read", async () => {
    let finishRead!: (text: string) => void;
    const shell = setup(workspace([project("a")]));
    shell.deps.loadTextFile.mockReturnValue(new Promise((resolve) => (finishRead = resolve)));
    const running = shell.ops.importWorkspace();
    await vi.waitFor(() => expect(shell.deps.loadTextFile).toHaveBeenCalled());
    shell.workspace = workspace([project("a"), project("made meanwhile")]);
    finishRead(JSON.stringify([project("file")]));
    await running;
    expect(shell.workspace.projects.map((p) => p.id)).toEqual(["a", "made meanwhile", "file"]);
  });
});

// An import is kept in local storage; one that could not be would be lost at
// the next start, so it is refused before anything changes.
describe("an import larger than local storage", () => {
  const ROOM = 1_000_000;
  const large = "x".repeat(1_500_000);
  const kept = project("kept", { history: [entry("old")] });

  it.each([
    [
      "workspace",
      "importWorkspace",
      [project("file", { collections: [folder("0.1", { requests: [request({ id: "r", body: large })] })] })],
    ],
    ["collections", "importCollections", [folder("0.1", { requests: [request({ id: "r", body: large })] })]],
  ] as const)(
    "a %s file that cannot be kept even without history is refused with the sizes",
    async (_label, operation, file) => {
      const shell = setup(workspace([kept]), { files: { [PATH]: JSON.stringify(file) }, room: ROOM });
      const before = shell.workspace;
      await shell.ops[operation]();
      expect(shell.workspace).toBe(before);
      expect(shown(shell.toasts)).toEqual([
        {
          type: "error",
          title: "Import Failed",
          description: expect.stringMatching(
            /would take 1\.5 MB of local storage even without history, and Quorvell has room for 1\.0 MB there, so it would be lost when the program closes\. Nothing was imported\.$/,
          ),
          action: undefined,
        },
      ]);
    },
  );

  it("a collections file that would fit only without the ids its folders are given is refused", async () => {
    // Each of these folders is given an id of five to seven characters.
    const file = Array.from({ length: 25_000 }, () => ({ name: "" }));
    const shell = setup(workspace([kept]), { files: { [PATH]: JSON.stringify(file) }, room: ROOM });
    const before = shell.workspace;
    await shell.ops.importCollections();
    expect(shell.workspace).toBe(before);
    expect(shell.toasts.map((toast) => toast.description)).toEqual([
      expect.stringMatching(/^With these collections your projects would take 1\.3 MB of local storage even without/),
    ]);
  });

  it("a workspace file that fits only without its history is imported without it, and the notice says so", async () => {
    const file = [
      project("file", { collections: [folder("0.1")], history: [entry("big", { body: large }), entry("small")] }),
    ];
    const shell = setup(workspace([kept]), { files: { [PATH]: JSON.stringify(file) }, room: ROOM });
    await shell.ops.importWorkspace();
    expect(shell.workspace.projects.map((p) => [p.id, p.history.map((h) => h.id), p.collections.length])).toEqual([
      ["kept", ["old"], 0],
      ["file", [], 1],
    ]);
    expect(shown(shell.toasts)).toEqual([
      {
        type: "success",
        title: "Workspace Imported",
        description: "Successfully imported 1 projects without their history, which would not fit in local storage.",
        action: undefined,
      },
    ]);
  });
});

describe("importing collections", () => {
  it("replaces only the shown project's collections, keeping the file's ids and giving a folder without one a fresh one", async () => {
    const file = [
      { id: "0.1", name: "Auth", requests: [{ id: "r", name: "Login", method: "POST", url: "/login" }] },
      { name: "No id" },
    ];
    const start = workspace(
      [project("a", { collections: [folder("old")] }), project("b", { collections: [folder("kept")] })],
      "a",
    );
    const shell = setup(start, { files: { [PATH]: JSON.stringify(file) } });
    await shell.ops.importCollections();
    const [a, b] = shell.workspace.projects;
    // The first id drawn, 0.1, is the file's own.
    expect(a.collections.map((f) => [f.id, f.name])).toEqual([
      ["0.1", "Auth"],
      ["0.2", "No id"],
    ]);
    expect(a.collections[0].requests[0]).toMatchObject({
      id: "r",
      bodyType: "json",
      formData: [{ key: "", value: "", enabled: true }],
    });
    expect(b).toBe(start.projects[1]);
    expect(shown(shell.toasts)).toEqual([
      {
        type: "success",
        title: "Collection Imported",
        description: "Your collections have been updated.",
        action: undefined,
      },
    ]);
  });

  it("takes an empty list as no collections", async () => {
    const shell = setup(workspace([project("a", { collections: [folder("old")] })]), { files: { [PATH]: "[]" } });
    await shell.ops.importCollections();
    expect(shell.workspace.projects[0].collections).toEqual([]);
    expect(shell.toasts[0].title).toBe("Collection Imported");
  });

  it("fails without a project instead of reporting a change that went nowhere", async () => {
    const shell = setup(workspace([]), { files: { [PATH]: "[]" } });
    const before = shell.workspace;
    await shell.ops.importCollections();
    expect(shell.workspace).toBe(before);
    expect(shown(shell.toasts)).toEqual([
      {
        type: "error",
        title: "Import Failed",
        description: "There is no project to import the collections into.",
        action: undefined,
      },
    ]);
  });
});

// The text of one collection of `levels` levels of folders, the innermost
// without an id. Written by hand: the test runner's JSON.stringify recurses
// and runs out of stack long before 4,000 levels.
function nestedFile(levels: number): string {
  let text = `[{"name":"level ${levels}"}]`;
  for (let level = levels - 1; level >= 1; level--)
    text = `[{"id":"0.${level}","name":"level ${level}","folders":${text}}]`;
  return text;
}

const TOO_DEEP = "The selected file holds folders nested more than 100 levels deep; Quorvell opens at most 100 levels.";

describe.each([
  { operation: "importCollections", file: (levels: number) => nestedFile(levels), logged: 1 },
  {
    operation: "importWorkspace",
    file: (levels: number) => `[{"id":"w","name":"W","collections":${nestedFile(levels)}}]`,
    logged: 0,
  },
] as const)("$operation and nesting", ({ operation, file, logged }) => {
  it.each([101, 4000])("refuses a file nested %i levels deep, naming the limit", async (levels) => {
    const shell = setup(workspace([project("a", { collections: [folder("old")] })]), {
      files: { [PATH]: file(levels) },
    });
    const before = shell.workspace;
    await shell.ops[operation]();
    expect(shell.workspace).toBe(before);
    expect(shown(shell.toasts)).toEqual([
      { type: "error", title: "Import Failed", description: TOO_DEEP, action: undefined },
    ]);
    expect(consoleError).toHaveBeenCalledTimes(logged);
  });

  it("takes a file nested 100 levels deep, and its innermost folder gets an id", async () => {
    const shell = setup(workspace([project("a", { collections: [folder("old")] })]), { files: { [PATH]: file(100) } });
    await shell.ops[operation]();
    expect(shell.toasts.map((t) => t.type)).toEqual(["success"]);
    let level = shell.workspace.projects.at(-1)!.collections;
    for (let n = 1; n < 100; n++) level = level[0].folders;
    expect(level).toEqual([{ id: "0.100", name: "level 100", requests: [], folders: [] }]);
  });
});

describe("exporting a list stored nested deeper than a file may be", () => {
  function chain(levels: number) {
    let inner: ReturnType<typeof folder>[] = [];
    for (let level = levels; level >= 1; level--) inner = [folder(`0.${level}`, { folders: inner })];
    return inner;
  }

  it.each([
    { operation: "exportWorkspace", levels: 101, refused: true },
    { operation: "exportCollections", levels: 101, refused: true },
    { operation: "exportWorkspace", levels: 100, refused: false },
    { operation: "exportCollections", levels: 100, refused: false },
  ] as const)("$operation of $levels levels: refused is $refused", async ({ operation, levels, refused }) => {
    // The workspace export counts a deep list in a project that is not shown as well.
    const deep = project("deep", { collections: chain(levels) });
    const start = operation === "exportWorkspace" ? workspace([project("a"), deep]) : workspace([deep]);
    const shell = setup(start);
    await shell.ops[operation]();
    if (refused) {
      expect(shown(shell.toasts)).toEqual([
        {
          type: "error",
          title: "Export Failed",
          description:
            "Folders nested more than 100 levels deep cannot be exported, as Quorvell would not import the file again. Delete the folders shown at the deepest level first.",
          action: undefined,
        },
      ]);
      expect(shell.deps.pickFileToSave).not.toHaveBeenCalled();
    } else {
      expect(shell.toasts.map((t) => t.type)).toEqual(["success"]);
      expect(shell.files.has(PATH)).toBe(true);
    }
  });
});

describe.each([
  ["importWorkspace", "The selected file is not a valid Quorvell workspace.", 0],
  ["importCollections", "Invalid JSON file or read error.", 1],
] as const)("%s refuses a bad file and changes nothing", (operation, description, logged) => {
  it.each([
    ["text that is not JSON", "{oops"],
    ["an empty file", ""],
    ["an object", '{"projects": []}'],
    ["a number", "42"],
    ["null", "null"],
    ["a text", '"[]"'],
    ["a list of numbers", "[1, 2]"],
    ["a list holding null", "[null]"],
    ["a list holding a list", "[[]]"],
    ["a record followed by a text", '[{"id": "x", "name": "X"}, "stray"]'],
  ])("%s", async (_label, text) => {
    const shell = setup(workspace([project("a", { collections: [folder("old")] })]), { files: { [PATH]: text } });
    const before = shell.workspace;
    await shell.ops[operation]();
    expect(shell.workspace).toBe(before);
    expect(shown(shell.toasts)).toEqual([{ type: "error", title: "Import Failed", description, action: undefined }]);
    expect(consoleError).toHaveBeenCalledTimes(logged);
  });

  it.each([
    ["the dialog fails", { dialog: () => Promise.reject("The dialog could not be shown") }],
    ["the read fails", { files: {} }],
  ])("when %s", async (_label, options) => {
    const shell = setup(workspace([project("a")]), options);
    const before = shell.workspace;
    await shell.ops[operation]();
    expect(shell.workspace).toBe(before);
    expect(shown(shell.toasts)).toEqual([{ type: "error", title: "Import Failed", description, action: undefined }]);
  });
});

it.each(OPERATIONS)("%s ends silently when the dialog is cancelled", async (operation) => {
  const shell = setup(workspace([project("a")]), { dialog: () => Promise.resolve(null), files: { [PATH]: "[]" } });
  const before = shell.workspace;
  await shell.ops[operation]();
  expect(shell.toasts).toEqual([]);
  expect(shell.deps.loadTextFile).not.toHaveBeenCalled();
  expect(shell.deps.saveTextFile).not.toHaveBeenCalled();
  expect(shell.workspace).toBe(before);
});

describe("values nested deeper than a file may hold", () => {
  // A value of `levels` lists, written by hand: the test runner's
  // JSON.stringify recurses and runs out of stack at such depths.
  const nestedText = (levels: number) => "[".repeat(levels) + '"x"' + "]".repeat(levels);
  const deepValue = (levels: number) => {
    let value: unknown = "x";
    for (let level = 0; level < levels; level++) value = [value];
    return value;
  };
  const valueTooDeep = (where: string) =>
    `The selected file holds a value nested more than 100 levels deep (${where}); Quorvell keeps values at most 100 levels deep.`;
  const requestWith = (field: string) =>
    `{"id":"r","name":"Deep","method":"GET","url":"","${field}":${nestedText(101)}}`;

  it.each([
    {
      case: "a variable",
      operation: "importWorkspace",
      text: `[{"id":"w","name":"W","environments":{"Dev":{"deep":${nestedText(101)}}}}]`,
      description: valueTooDeep('the variable "deep" of the environment "Dev" in the project "W"'),
    },
    {
      case: "a request's field",
      operation: "importWorkspace",
      text: `[{"id":"w","name":"W","collections":[{"id":"0.1","name":"C","requests":[${requestWith("extra")}]}]}]`,
      description: valueTooDeep('the field "extra" of the request "Deep" in the project "W"'),
    },
    {
      case: "a history entry's answer",
      operation: "importWorkspace",
      text: `[{"id":"w","name":"W","history":[{"id":"h","method":"GET","url":"","response":${nestedText(101)}}]}]`,
      description: valueTooDeep('the field "response" of a history entry in the project "W"'),
    },
    {
      case: "a request's field in a collections file",
      operation: "importCollections",
      text: `[{"id":"0.1","name":"C","folders":[{"id":"0.2","name":"F","requests":[${requestWith("tests")}]}]}]`,
      description: valueTooDeep('the field "tests" of the request "Deep"'),
    },
    {
      case: "a text nested 100,000 levels deep",
      operation: "importWorkspace",
      text: `[{"id":"w","name":"W","environments":{"Dev":{"deep":${nestedText(100_000)}}}}]`,
      description:
        "The selected file is nested more than 10,000 levels deep; Quorvell keeps folders and values at most 100 levels deep.",
    },
  ] as const)("refuses $case, naming the limit, and changes nothing", async ({ operation, text, description }) => {
    const shell = setup(workspace([project("a", { collections: [folder("old")] })]), { files: { [PATH]: text } });
    const before = shell.workspace;
    await shell.ops[operation]();
    expect(shell.workspace).toBe(before);
    expect(shown(shell.toasts)).toEqual([{ type: "error", title: "Import Failed", description, action: undefined }]);
  });

  it("takes a variable nested 100 levels deep", async () => {
    const text = `[{"id":"w","name":"W","environments":{"Dev":{"deep":${nestedText(100)}}}}]`;
    const shell = setup(workspace([project("a")]), { files: { [PATH]: text } });
    await shell.ops.importWorkspace();
    expect(shell.toasts.map((t) => t.type)).toEqual(["success"]);
    expect(shell.workspace.projects[1].environments!.get("Dev")!.get("deep")).toEqual(deepValue(100));
  });

  it("exports a variable stored 20,000 levels deep in a file that grows with it, not with its square", async () => {
    const shell = setup(
      workspace([project("a", { environments: envMap({ Dev: { deep: deepValue(20_000), n: { b: 1 } } }) })]),
    );
    await shell.ops.exportWorkspace();
    expect(shell.toasts.map((t) => t.title)).toEqual(["Workspace Exported"]);
    const file = shell.files.get(PATH)!;
    // The first thousand levels are laid out (about two million blanks, on
    // the lines that open and those that close them), the rest written
    // compactly; indenting all 20,000 would take 800 million.
    expect(file.length).toBeLessThan(2_100_000);
    expect(file).toContain(nestedText(19_000));
    expect(file).toContain('"n": {\n          "b": 1\n        }');
    // Without its layout it is the value as it is stored.
    expect(file.replace(/\s+/g, "")).toContain(`"deep":${nestedText(20_000)},"n":{"b":1}`);
  });
});
