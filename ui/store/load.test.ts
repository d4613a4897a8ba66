import { loadDefaultHeaders, loadStoredState } from "./load";
import { builtInDefaultHeaders, firstProject } from "./records";
import { STORAGE_KEYS } from "./storage";

beforeEach(() => localStorage.clear());

function stored(key: string, value: string | null) {
  if (value !== null) localStorage.setItem(key, value);
}

describe("the start-up load of the project list", () => {
  it.each([
    ["absent", null, { projects: [firstProject()], activeProjectId: "default-project" }, false],
    ["empty", "", { projects: [firstProject()], activeProjectId: "default-project" }, false],
    ["not JSON", "{oops", { projects: [], activeProjectId: "" }, true],
    ["JSON that is not a list", '{"id":"p"}', {}, true],
    ["an empty list", "[]", { projects: [], activeProjectId: "" }, false],
  ])("%s", (_label, text, expected, backedUp) => {
    stored(STORAGE_KEYS.projects, text);
    const state = loadStoredState();
    expect({ projects: state.projects, activeProjectId: state.activeProjectId }).toEqual({
      projects: undefined,
      activeProjectId: undefined,
      ...expected,
    });
    expect(state.unreadableProjects).toBe(backedUp ? text : undefined);
  });

  it("makes legacy records whole and keeps fields it does not know", () => {
    const legacy = [
      {
        id: "p1",
        name: "Old",
        extra: { kept: true },
        collections: [
          { id: "0.5", name: "C", requests: [{ id: "r1", name: "R", method: "GET", url: "http://x", bodyType: "" }] },
        ],
      },
      {
        id: "p2",
        name: "Second",
        history: [{ id: "h1", method: "POST", url: "u", timestamp: 5, response: { status: 201 } }],
      },
    ];
    stored(STORAGE_KEYS.projects, JSON.stringify(legacy));
    const state = loadStoredState();
    expect(state.activeProjectId).toBe("p1");
    expect(state.unreadableProjects).toBeUndefined();
    const [first, second] = state.projects!;
    expect(first.extra).toEqual({ kept: true });
    expect(first.history).toEqual([]);
    expect(first).not.toHaveProperty("environments");
    expect(first.collections[0].folders).toEqual([]);
    const saved = first.collections[0].requests[0];
    expect(saved).toMatchObject({ bodyType: "json", formData: [{ key: "", value: "", enabled: true }] });
    expect(saved).not.toHaveProperty("headers");
    expect(second.collections).toEqual([]);
    expect(second.history[0]).toMatchObject({ timestamp: 5, response: { status: 201 }, bodyType: "json" });
  });

  // Whatever the normalisers repair or drop in a list that parses, the list is
  // readable: it is never copied aside, so the copy can never crowd it out.
  it.each([
    ["elements that are not projects", [1, null, "x", { id: "p", name: "Kept" }]],
    [
      "variables holding an object, a list, null and a number",
      [{ id: "p", name: "Kept", environments: { Dev: { a: { id: 7 }, b: [1], c: null, d: 3 } } }],
    ],
    [
      "a name, a URL and a header row of the wrong kind",
      [{ id: "p", name: "Kept", history: [{ id: "h", name: 5, url: {}, headers: [7] }] }],
    ],
    [
      "folders and requests that are not records",
      [{ id: "p", name: "Kept", collections: [3, { id: "f", requests: ["r"] }] }],
    ],
  ])("a list with %s is read, not kept aside", (_label, list) => {
    stored(STORAGE_KEYS.projects, JSON.stringify(list));
    const state = loadStoredState();
    expect(state.projects!.map((p) => p.name)).toEqual(["Kept"]);
    expect(state.unreadableProjects).toBeUndefined();
  });
});

describe("the start-up load of folders", () => {
  it("gives each folder stored without an id a fresh one, unlike every other folder's, and keeps the ids there", () => {
    const text = JSON.stringify([
      { id: "p1", name: "One", collections: [{ id: "0.5", name: "Kept", folders: [{ name: "Inner" }] }] },
      { id: "p2", name: "Two", collections: [{ name: "Top" }, { id: "", name: "Empty id" }] },
    ]);
    stored(STORAGE_KEYS.projects, text);
    const [one, two] = loadStoredState().projects!;
    expect(one.collections[0].id).toBe("0.5");
    const fresh = [one.collections[0].folders[0].id, two.collections[0].id, two.collections[1].id];
    for (const id of fresh) expect(id).toMatch(/^0\.\d+$/);
    expect(new Set(["0.5", ...fresh]).size).toBe(4);
  });

  it("keeps a stored list nested 4,000 levels deep whole", () => {
    let text = `{"id":"0.4000","name":"bottom","requests":[{"id":"r","name":"R","method":"GET","url":"/deep"}]}`;
    for (let level = 3999; level >= 1; level--)
      text = `{"id":"0.${level}","name":"L${level}","isOpen":true,"folders":[${text}]}`;
    stored(STORAGE_KEYS.projects, `[{"id":"p","name":"Deep","collections":[${text}]}]`);
    const state = loadStoredState();
    expect(state.unreadableProjects).toBeUndefined();
    let folder = state.projects![0].collections[0];
    let levels = 1;
    for (; folder.folders.length > 0; levels++) folder = folder.folders[0];
    expect(levels).toBe(4000);
    expect(folder).toMatchObject({ id: "0.4000", requests: [{ id: "r", url: "/deep", bodyType: "json" }] });
  });
});

describe("the start-up load of the other keys", () => {
  it.each([
    ["a fraction is cut off", "614.4", 614],
    ["a large width is used unchanged", "5000", 5000],
    ["a width that is not a number keeps 320", "wide", undefined],
    ["an empty width keeps 320", "", undefined],
  ])("sidebar width: %s", (_label, text, width) => {
    stored(STORAGE_KEYS.sidebarWidth, text);
    expect(loadStoredState().sidebarWidth).toBe(width);
  });

  it("takes the casing word as stored", () => {
    stored(STORAGE_KEYS.casing, "lower");
    expect(loadStoredState().methodCasing).toBe("lower");
  });

  it.each([
    ["a stored user", '{"email":"a@example.com","plan":"pro"}', { email: "a@example.com", plan: "pro" }],
    ["not JSON", "a@example.com", undefined],
    ["JSON of the wrong shape", '"a@example.com"', undefined],
    ["an e-mail that is not text", '{"email":5}', undefined],
  ])("user: %s", (_label, text, user) => {
    stored(STORAGE_KEYS.user, text);
    expect(loadStoredState().user).toEqual(user);
  });

  it("reads each key on its own, so one bad value does not stop the others", () => {
    stored(STORAGE_KEYS.projects, "{oops");
    stored(STORAGE_KEYS.user, "{oops");
    stored(STORAGE_KEYS.sidebarWidth, "400");
    stored(STORAGE_KEYS.casing, "lower");
    expect(loadStoredState()).toMatchObject({ sidebarWidth: 400, methodCasing: "lower", projects: [] });
  });
});

describe("loadDefaultHeaders", () => {
  it.each([
    ["absent", null, builtInDefaultHeaders()],
    ["empty", "", builtInDefaultHeaders()],
    ["not JSON", "[{", builtInDefaultHeaders()],
    ["not a list", '{"key":"A"}', builtInDefaultHeaders()],
    ["an empty list", "[]", []],
    [
      "a list with junk rows",
      '[{"key":"X-Token","value":"1","enabled":false},7,{"key":"B"}]',
      [
        { key: "X-Token", value: "1", enabled: false },
        { key: "B", value: "" },
      ],
    ],
  ])("%s", (_label, text, headers) => {
    stored(STORAGE_KEYS.defaultHeaders, text);
    expect(loadDefaultHeaders()).toEqual(headers);
  });
});
