import { ENGINE_QUOTA, useEngineStorage, type EngineStorage } from "../test/engineStorage";
import { entry, envMap, folder, plainEnvs, project, request } from "../test/builders";
import { loadStoredState } from "./load";
import { projectListText } from "./orderedJson";
import { persistDefaultHeaders, persistState, prepareProjectsWrite } from "./persist";
import type { HistoryEntry, Project } from "./records";
import { STORAGE_KEYS } from "./storage";

// Storage with the engine's own quota rule, so these tests meet the wall
// where the program meets it.
let storage: EngineStorage;
let restore: () => void;
beforeEach(() => ({ storage, restore } = useEngineStorage()));
afterEach(() => restore());

const bigBody = "x".repeat(150_000);
const MiB = 1024 * 1024;

function entries(count: number, chars: number, wideAt: number[] = []): HistoryEntry[] {
  return Array.from({ length: count }, (_, i) =>
    entry(`e${i}`, {
      response: {
        status: 200,
        body: (wideAt.includes(i) ? "\u20ac" : "") + "x".repeat(chars),
        headers: {},
        time: "1ms",
        size: "",
      },
    }),
  );
}

const storedIds = () => loadStoredState().projects!.map((p) => p.history.map((h) => h.id));

function bigHistory(count: number) {
  return Array.from({ length: count }, (_, i) =>
    entry(`h${i}`, { response: { status: 200, body: bigBody, headers: {}, time: "1ms", size: "146.48 KB" } }),
  );
}

describe("persistState", () => {
  it("writes the exact forms of the three keys", () => {
    const projects = [project("p1")];
    const outcome = persistState({ projects, methodCasing: "lower", sidebarWidth: 614.4 });
    expect(outcome.projects).toEqual({ status: "saved" });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(
      '[{"id":"p1","name":"project p1","collections":[],"history":[],"environments":{"No Environment":{}},"activeEnv":"No Environment"}]',
    );
    expect(localStorage.getItem(STORAGE_KEYS.casing)).toBe("lower");
    expect(localStorage.getItem(STORAGE_KEYS.sidebarWidth)).toBe("614.4");
  });

  it("stores the list again after an edit from the texts of the records it kept, making only the edited one's", () => {
    const kept = folder("kept", { requests: [request({ id: "a", url: "http://a" })] });
    const edited = folder("edited", { requests: [request({ id: "b", url: "http://b" })] });
    const before = project("p1", { collections: [kept, edited], history: entries(3, 10) });
    persistState({ projects: [before], methodCasing: "upper", sidebarWidth: 300 });

    const typed = { ...edited, requests: [request({ id: "b", url: "http://b/typed" })] };
    const after = { ...before, collections: [kept, typed] };
    const stringify = vi.spyOn(JSON, "stringify");
    const outcome = persistState({ projects: [after], methodCasing: "upper", sidebarWidth: 300 });
    const made = stringify.mock.calls.map(([value]) => value);
    stringify.mockRestore();
    expect(outcome.projects).toEqual({ status: "saved" });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(
      JSON.stringify([{ ...after, environments: plainEnvs(after.environments) }]),
    );
    expect(loadStoredState().projects![0].collections[1].requests[0].url).toBe("http://b/typed");
    expect(made).toContain(typed);
    expect(made).not.toContain(kept);
    for (const entry of before.history) expect(made).not.toContain(entry);
  });

  // Each change is stored on top of a stored list, whose records keep their
  // texts, and written again from a fresh reading of the same list, where
  // nothing is kept: the two texts must be the same.
  const storedList =
    '[{"id":"p1","name":"P","collections":[' +
    '{"id":"c1","name":"One","requests":[{"id":"r1","name":"a","url":"http://one"}],"folders":[]},' +
    '{"id":"c2","name":"Two","requests":[{"id":"r2","name":"b","url":"http://two"}],"folders":[]}],' +
    '"history":[{"id":"h1","url":"http://h1","timestamp":2},{"id":"h2","url":"http://h2","timestamp":1}],' +
    '"environments":{"No Environment":{},"dev":{"id":12345678901234567890,"region":"fra1"}},"activeEnv":"dev"}]';
  const asStored = (projects: Project[]) => [{ ...projects[0], activeEnv: "dev" }];
  it.each<[string, (p: Project) => Project, (text: string, base: string) => void]>([
    [
      "a request edited",
      (p) => ({
        ...p,
        collections: [
          p.collections[0],
          { ...p.collections[1], requests: [request({ id: "r2", url: "http://two/typed" })] },
        ],
      }),
      (text) => expect(text).toContain('"url":"http://two/typed"'),
    ],
    [
      "a collection removed",
      (p) => ({ ...p, collections: [p.collections[1]] }),
      (text) => expect(text).not.toContain('"c1"'),
    ],
    [
      "a history entry removed and another put first",
      (p) => ({ ...p, history: [entry("h3"), p.history[0]] }),
      (text) => expect(text.indexOf('"h3"') < text.indexOf('"h1"') && !text.includes('"h2"')).toBe(true),
    ],
    [
      "a variable set beside a 20-digit id",
      (p) => ({
        ...p,
        environments: new Map(p.environments).set("dev", new Map(p.environments?.get("dev")).set("region", "ams3")),
      }),
      (text) => expect(text).toContain('"dev":{"id":12345678901234567890,"region":"ams3"}'),
    ],
    ["nothing changed", (p) => p, (text, base) => expect(text).toBe(base)],
  ])("stores %s after a store exactly as a fresh store writes it", (_name, change, check) => {
    localStorage.setItem(STORAGE_KEYS.projects, storedList);
    const loaded = loadStoredState().projects!;
    const persist = (projects: Project[]) =>
      persistState({ projects: asStored(projects), methodCasing: "upper", sidebarWidth: 320 }).projects;
    expect(persist(loaded)).toEqual({ status: "saved" });
    const base = localStorage.getItem(STORAGE_KEYS.projects)!;
    expect(base).toContain('"id":12345678901234567890');

    expect(persist([change(loaded[0])])).toEqual({ status: "saved" });
    const text = localStorage.getItem(STORAGE_KEYS.projects)!;
    localStorage.setItem(STORAGE_KEYS.projects, storedList);
    const fresh = loadStoredState().projects!;
    expect(projectListText(asStored([change(fresh[0])]))).toBe(text);
    check(text, base);
    expect(text).toContain('"id":12345678901234567890');
  });

  it("a reload gives the environments back in their order, whatever their names", () => {
    const environments = new Map([
      ["No Environment", new Map()],
      [
        "10",
        new Map([
          ["2", "two"],
          ["10", "ten"],
          ["1", "one"],
          ["__proto__", "p"],
        ]),
      ],
      ["__proto__", new Map([["constructor", "c"]])],
      ["2", new Map()],
    ]);
    persistState({
      projects: [project("p1", { environments, activeEnv: "10" })],
      methodCasing: "upper",
      sidebarWidth: 320,
    });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toContain(
      '"environments":{"No Environment":{},"10":{"2":"two","10":"ten","1":"one","__proto__":"p"},"__proto__":{"constructor":"c"},"2":{}}',
    );
    const reloaded = loadStoredState().projects![0].environments!;
    expect([...reloaded.keys()]).toEqual(["No Environment", "10", "__proto__", "2"]);
    expect([...reloaded.get("10")!]).toEqual([...environments.get("10")!]);
    expect([...reloaded.get("__proto__")!]).toEqual([["constructor", "c"]]);
  });

  it("a reload keeps variables a script stored as they are, and a 20-digit id whole", () => {
    const text =
      '[{"id":"p1","name":"P","collections":[],"history":[],"environments":{"No Environment":' +
      '{"list":[1,"two"],"nothing":null,"count":3,"region":"fra1","id":12345678901234567890}},"activeEnv":"No Environment"}]';
    localStorage.setItem(STORAGE_KEYS.projects, text);
    const loaded = loadStoredState();
    expect(loaded.unreadableProjects).toBeUndefined();
    expect(persistState({ projects: loaded.projects!, methodCasing: "upper", sidebarWidth: 320 }).projects).toEqual({
      status: "saved",
    });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(text);
  });

  it("leaves the stored list alone while the list is empty", () => {
    localStorage.setItem(STORAGE_KEYS.projects, "{not json");
    expect(persistState({ projects: [], methodCasing: "upper", sidebarWidth: 320 }).projects).toEqual({
      status: "skipped",
    });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe("{not json");
  });

  it("keeps a held list from being overwritten and says so", () => {
    localStorage.setItem(STORAGE_KEYS.projects, "{not json");
    const outcome = persistState({
      projects: [project("p")],
      methodCasing: "upper",
      sidebarWidth: 320,
      holdProjects: true,
    });
    expect(outcome.projects).toEqual({ status: "held" });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe("{not json");
  });

  // A value JSON has no form for, or one that holds itself, must not end the
  // write silently or keep it from ever finishing.
  it.each([
    ["a BigInt", () => project("p1", { environments: envMap({ "No Environment": { n: 1n as unknown as string } }) })],
    [
      "a history entry that holds itself",
      () => {
        const looped = entry("h1") as ReturnType<typeof entry> & { self?: unknown };
        looped.self = looped;
        return project("p1", { history: [looped] });
      },
    ],
  ])("a list holding %s fails and leaves the stored list and the other keys alone", (_label, make) => {
    localStorage.setItem(STORAGE_KEYS.projects, "[]");
    const projects = [make()];
    const outcome = persistState({ projects, methodCasing: "lower", sidebarWidth: 320 });
    expect(outcome.projects).toEqual({ status: "failed", error: expect.stringMatching(/\S/), full: false });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe("[]");
    expect(outcome.casing).toEqual({ ok: true });
    expect(localStorage.getItem(STORAGE_KEYS.casing)).toBe("lower");
  });

  it("saves collections and environments with a shorter history when storage is full", () => {
    const saved = request({ id: "r1", name: "Kept", url: "http://example.test" });
    const projects = [
      project("p1", {
        history: bigHistory(40),
        collections: [folder("0.1", { requests: [saved] })],
        environments: envMap({ "No Environment": {}, Dev: { host: "h" } }),
      }),
    ];
    const outcome = persistState({ projects, methodCasing: "upper", sidebarWidth: 320 });
    // 34 entries of about 150,300 characters are 5,110,000 bytes; 35 would
    // pass the quota.
    expect(outcome.projects).toEqual({ status: "trimmed", historyKept: 34, notStored: 6, largerThanStorage: 0 });
    expect(projects[0].history).toHaveLength(40);
    const reloaded = loadStoredState().projects![0];
    expect(reloaded.history.map((h) => h.id)).toEqual(projects[0].history.slice(0, 34).map((h) => h.id));
    expect(reloaded.collections[0].requests[0]).toMatchObject({ id: "r1", name: "Kept" });
    expect(plainEnvs(reloaded.environments)).toEqual({ "No Environment": {}, Dev: { host: "h" } });
    expect(outcome.casing).toEqual({ ok: true });
  });

  // A text with one character past U+00FF takes two bytes a character, so
  // one such entry among those kept halves what fits.
  it.each<[string, () => Project[], string | null, number[]]>([
    ["seven 1 MiB entries", () => [project("p1", { history: entries(7, MiB) })], null, [4]],
    ["seven wide entries, the newest wide", () => [project("p1", { history: entries(7, 600_000, [0]) })], null, [4]],
    ["seven entries, only the oldest wide", () => [project("p1", { history: entries(7, 600_000, [6]) })], null, [6]],
    [
      "two projects of four 1 MiB entries",
      () => [project("p1", { history: entries(4, MiB) }), project("p2", { history: entries(4, MiB) })],
      null,
      [2, 2],
    ],
    [
      "forty entries beside 1.5 MB under another key",
      () => [project("p1", { history: bigHistory(40) })],
      "o".repeat(1_500_000),
      [24],
    ],
    [
      "forty entries beside 1.5 MB of wide text",
      () => [project("p1", { history: bigHistory(40) })],
      "\u20ac".repeat(750_000),
      [24],
    ],
  ])("keeps the most newest entries that fit, in one write: %s", (_label, make, other, kept) => {
    if (other !== null) storage.setItem("other", other);
    const projects = make();
    const outcome = persistState({ projects, methodCasing: "upper", sidebarWidth: 320 });
    const total = projects.reduce((sum, p) => sum + p.history.length, 0);
    expect(outcome.projects).toEqual({
      status: "trimmed",
      historyKept: kept[0],
      notStored: total - kept[0] * kept.length,
      largerThanStorage: 0,
    });
    expect(storage.writesOf(STORAGE_KEYS.projects)).toBe(1);
    expect(storedIds()).toEqual(projects.map((p, i) => p.history.slice(0, kept[i]).map((h) => h.id)));
  });

  // The room is counted to the byte: a list that fills storage exactly is
  // kept in one write, and one byte less keeps one entry less, also in one.
  it.each([
    ["Latin-1", false, 0, 4],
    ["Latin-1", false, 1, 3],
    ["wide", true, 0, 4],
    ["wide", true, 1, 3],
  ])("a %s list that needs %i bytes more than the free room keeps %i", (_label, wide, short, kept) => {
    const history = entries(6, 1000, wide ? [0] : []);
    const four = projectListText([project("p1", { history: history.slice(0, 4) })]);
    const filler = ENGINE_QUOTA - STORAGE_KEYS.projects.length - four.length * (wide ? 2 : 1) - "f".length + short;
    storage.setItem("f", "f".repeat(filler));
    const outcome = persistState({ projects: [project("p1", { history })], methodCasing: "upper", sidebarWidth: 320 });
    expect(outcome.projects).toEqual({
      status: "trimmed",
      historyKept: kept,
      notStored: 6 - kept,
      largerThanStorage: 0,
    });
    expect(storage.writesOf(STORAGE_KEYS.projects)).toBe(1);
    expect(storedIds()).toEqual([history.slice(0, kept).map((h) => h.id)]);
  });

  it("finds what fits by halving when the engine refuses the count the sizes gave", () => {
    // Storage that holds less than the program counts on.
    restore();
    ({ storage, restore } = useEngineStorage(3 * MiB));
    const history = entries(7, MiB);
    const outcome = persistState({ projects: [project("p1", { history })], methodCasing: "upper", sidebarWidth: 320 });
    expect(outcome.projects).toEqual({ status: "trimmed", historyKept: 2, notStored: 5, largerThanStorage: 0 });
    expect(storedIds()).toEqual([["e0", "e1"]]);
    // The first try, then at most three halvings of 0 to 4.
    expect(storage.writesOf(STORAGE_KEYS.projects)).toBeLessThanOrEqual(4);
  });

  it("a write prepared ahead stores what an unprepared one stores, and preparing makes no text", () => {
    const huge = entry("huge", {
      response: { status: 200, body: "h".repeat(10_000_000), headers: {}, time: "1ms", size: "" },
    });
    const collections = [folder("0.1", { requests: [request({ id: "r1" })] }), folder("0.2")];
    const projects = [project("p1", { collections, history: [huge, ...entries(3, 10)] })];
    const stringify = vi.spyOn(JSON, "stringify");
    let steps = 0;
    for (const _ of prepareProjectsWrite(projects)) steps++;
    // The environments, then each collection and each entry.
    expect(steps).toBe(1 + 2 + 4);
    expect(stringify).not.toHaveBeenCalled();
    stringify.mockRestore();
    const outcome = persistState({ projects, methodCasing: "upper", sidebarWidth: 320 });
    expect(outcome.projects).toEqual({ status: "trimmed", historyKept: null, notStored: 1, largerThanStorage: 1 });
    const stored = localStorage.getItem(STORAGE_KEYS.projects);
    localStorage.clear();
    persistState({ projects: structuredClone(projects), methodCasing: "upper", sidebarWidth: 320 });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(stored);
  });

  it("leaves out an entry too large on its own without making a text of it, and keeps the rest", () => {
    const stringify = vi.spyOn(JSON, "stringify");
    // Ten million characters: twice the quota even before any escaping.
    const huge = entry("huge", {
      response: { status: 200, body: "h".repeat(10_000_000), headers: {}, time: "1ms", size: "" },
    });
    const saved = request({ id: "r1", name: "Kept" });
    const projects = [
      project("p1", { history: [huge, entry("small")], collections: [folder("0.1", { requests: [saved] })] }),
    ];
    const outcome = persistState({ projects, methodCasing: "upper", sidebarWidth: 320 });
    expect(stringify.mock.calls.filter(([value]) => value === huge)).toEqual([]);
    stringify.mockRestore();
    expect(outcome.projects).toEqual({ status: "trimmed", historyKept: null, notStored: 1, largerThanStorage: 1 });
    expect(storage.writesOf(STORAGE_KEYS.projects)).toBe(1);
    expect(localStorage.getItem(STORAGE_KEYS.projects)!.length).toBeLessThan(10_000);
    const reloaded = loadStoredState().projects![0];
    expect(reloaded.history.map((h) => h.id)).toEqual(["small"]);
    expect(reloaded.collections[0].requests[0]).toMatchObject({ id: "r1", name: "Kept" });
    expect(projects[0].history).toHaveLength(2);
  });

  it("reports a failure and keeps the last stored list when even no history does not fit", () => {
    localStorage.setItem(STORAGE_KEYS.projects, "[]");
    const huge = request({ id: "r", body: "y".repeat(5_300_000) });
    const projects = [project("p1", { collections: [folder("0.1", { requests: [huge] })], history: bigHistory(2) })];
    // While storage stays full this runs after every change: no text of the
    // list is made, and nothing is tried.
    const stringify = vi.spyOn(JSON, "stringify");
    const outcome = persistState({ projects, methodCasing: "upper", sidebarWidth: 320 });
    expect(stringify).not.toHaveBeenCalled();
    stringify.mockRestore();
    expect(storage.writesOf(STORAGE_KEYS.projects)).toBe(1);
    expect(outcome.projects).toEqual({
      status: "failed",
      error: "the list needs more than the 5.2 MB there is room for",
      full: true,
      largest: expect.any(Array),
    });
    // The collection is named by the request that is most of it.
    expect(outcome.projects.status === "failed" && outcome.projects.largest?.[0]).toEqual({
      what: 'a request without a name in the collection "folder 0.1" of "project p1"',
      bytes: expect.closeTo(5_300_000, -3),
    });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe("[]");
    expect(outcome.casing).toEqual({ ok: true });
  });
});

it("persistDefaultHeaders writes the compact list", () => {
  const headers = [{ key: "A", value: "1", enabled: false }];
  expect(persistDefaultHeaders(headers)).toEqual({ ok: true });
  expect(localStorage.getItem(STORAGE_KEYS.defaultHeaders)).toBe('[{"key":"A","value":"1","enabled":false}]');
});
