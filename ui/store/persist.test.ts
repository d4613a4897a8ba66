import { entry, envMap, folder, plainEnvs, project, request } from "../test/builders";
import { loadStoredState } from "./load";
import { persistDefaultHeaders, persistState } from "./persist";
import { STORAGE_KEYS } from "./storage";

beforeEach(() => localStorage.clear());

// jsdom refuses writes past about five million characters per origin, close
// to what the real engine allows, so these tests meet a real quota error.
const bigBody = "x".repeat(150_000);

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

  it("a reload gives the environments back in their order, whatever their names", () => {
    const environments = new Map([
      ["No Environment", new Map()],
      ["10", new Map([["2", "two"], ["10", "ten"], ["1", "one"], ["__proto__", "p"]])],
      ["__proto__", new Map([["constructor", "c"]])],
      ["2", new Map()],
    ]);
    persistState({ projects: [project("p1", { environments, activeEnv: "10" })], methodCasing: "upper", sidebarWidth: 320 });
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
    expect(persistState({ projects: [], methodCasing: "upper", sidebarWidth: 320 }).projects).toEqual({ status: "skipped" });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe("{not json");
  });

  it("keeps a held list from being overwritten and says so", () => {
    localStorage.setItem(STORAGE_KEYS.projects, "{not json");
    const outcome = persistState({ projects: [project("p")], methodCasing: "upper", sidebarWidth: 320, holdProjects: true });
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
    expect(outcome.projects).toEqual({ status: "trimmed", historyKept: 25, leftOut: 0 });
    expect(projects[0].history).toHaveLength(40);
    const reloaded = loadStoredState().projects![0];
    expect(reloaded.history.map((h) => h.id)).toEqual(projects[0].history.slice(0, 25).map((h) => h.id));
    expect(reloaded.collections[0].requests[0]).toMatchObject({ id: "r1", name: "Kept" });
    expect(plainEnvs(reloaded.environments)).toEqual({ "No Environment": {}, Dev: { host: "h" } });
    expect(outcome.casing).toEqual({ ok: true });
  });

  it("leaves out an entry too large on its own without making a text of it, and keeps the rest", () => {
    const writes = vi.spyOn(Storage.prototype, "setItem");
    // Ten million characters: twice the quota even before any escaping.
    const huge = entry("huge", { response: { status: 200, body: "h".repeat(10_000_000), headers: {}, time: "1ms", size: "" } });
    const saved = request({ id: "r1", name: "Kept" });
    const projects = [project("p1", { history: [huge, entry("small")], collections: [folder("0.1", { requests: [saved] })] })];
    const outcome = persistState({ projects, methodCasing: "upper", sidebarWidth: 320 });
    expect(outcome.projects).toEqual({ status: "trimmed", historyKept: null, leftOut: 1 });
    expect(writes.mock.calls.filter(([key]) => key === STORAGE_KEYS.projects)).toHaveLength(1);
    expect(localStorage.getItem(STORAGE_KEYS.projects)!.length).toBeLessThan(10_000);
    const reloaded = loadStoredState().projects![0];
    expect(reloaded.history.map((h) => h.id)).toEqual(["small"]);
    expect(reloaded.collections[0].requests[0]).toMatchObject({ id: "r1", name: "Kept" });
    expect(projects[0].history).toHaveLength(2);
    writes.mockRestore();
  });

  it("starts with the longest history that could fit at all", () => {
    const writes = vi.spyOn(Storage.prototype, "setItem");
    // Forty entries of 150,000 characters cannot fit, nor can 25 beside
    // 1,500,000 characters under another key; ten can.
    localStorage.setItem("other", "o".repeat(1_500_000));
    writes.mockClear();
    const outcome = persistState({ projects: [project("p1", { history: bigHistory(40) })], methodCasing: "upper", sidebarWidth: 320 });
    expect(outcome.projects).toEqual({ status: "trimmed", historyKept: 10, leftOut: 0 });
    expect(writes.mock.calls.filter(([key]) => key === STORAGE_KEYS.projects)).toHaveLength(1);
    writes.mockRestore();
  });

  it("reports a failure and keeps the last stored list when even no history does not fit", () => {
    localStorage.setItem(STORAGE_KEYS.projects, "[]");
    const huge = request({ id: "r", body: "y".repeat(5_100_000) });
    const projects = [project("p1", { collections: [folder("0.1", { requests: [huge] })], history: bigHistory(2) })];
    const outcome = persistState({ projects, methodCasing: "upper", sidebarWidth: 320 });
    expect(outcome.projects).toMatchObject({ status: "failed", full: true });
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe("[]");
    expect(outcome.casing).toEqual({ ok: true });
  });
});

it("persistDefaultHeaders writes the compact list", () => {
  const headers = [{ key: "A", value: "1", enabled: false }];
  expect(persistDefaultHeaders(headers)).toEqual({ ok: true });
  expect(localStorage.getItem(STORAGE_KEYS.defaultHeaders)).toBe('[{"key":"A","value":"1","enabled":false}]');
});
