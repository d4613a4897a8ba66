import { deepFreeze, entry, envMap, plainEnvs, project, workspace } from "../test/builders";
import { updateVariable } from "./environments";
import { removeHistoryEntry } from "./history";
import { createDefaultRequest, NO_ENVIRONMENT } from "./records";
import {
  activeEnvOf,
  activeProjectOf,
  environmentsOf,
  setEnvironments,
  setEnvironmentsFor,
  setHistory,
  setHistoryFor,
  variablesOf,
} from "./workspace";

const entries = (count: number, prefix = "e") => Array.from({ length: count }, (_, i) => entry(`${prefix}${i}`));

describe("derived values", () => {
  it.each([
    ["the selected project", ["a", "b"], "b", "b"],
    ["the first project when the selection names none", ["a", "b"], "gone", "a"],
    ["none for an empty list", [], "", undefined],
  ])("the active project is %s", (_label, ids, selected, expected) => {
    expect(
      activeProjectOf(
        ids.map((id) => project(id)),
        selected,
      )?.id,
    ).toBe(expected);
  });

  it("a project without environments or active environment reads as No Environment", () => {
    const bare = project("a", { environments: undefined, activeEnv: "" });
    expect(plainEnvs(environmentsOf(bare))).toEqual({ [NO_ENVIRONMENT]: {} });
    expect(activeEnvOf(bare)).toBe(NO_ENVIRONMENT);
    expect(variablesOf(envMap({ Dev: { a: "1" } }), "Missing").size).toBe(0);
    expect(variablesOf(envMap({ Dev: { a: "1" } }), "constructor").size).toBe(0);
  });
});

describe("the history setter", () => {
  it("keeps 50 entries: the 51st pushes out the oldest", () => {
    const ws = deepFreeze(workspace([project("a", { history: entries(50) })]));
    const next = setHistory(ws, (history) => [entry("newest"), ...history]);
    const ids = next.projects[0].history.map((h) => h.id);
    expect(ids).toHaveLength(50);
    expect(ids[0]).toBe("newest");
    expect(ids).not.toContain("e49");
  });

  it("a longer stored history stays until it next changes", () => {
    const long = deepFreeze(workspace([project("a", { history: entries(60) })]));
    expect(setHistory(long, (h) => h)).toBe(long);
    expect(setHistory(long, (h) => removeHistoryEntry(h, "e0")).projects[0].history).toHaveLength(50);
  });

  it("removing an entry keeps the others in their order", () => {
    const next = setHistory(workspace([project("a", { history: entries(3) })]), (h) => removeHistoryEntry(h, "e1"));
    expect(next.projects[0].history.map((h) => h.id)).toEqual(["e0", "e2"]);
  });

  it("applies function updates one after another to the latest value", () => {
    let ws = workspace([project("a")]);
    ws = setHistory(ws, (h) => [entry("one"), ...h]);
    ws = setHistory(ws, (h) => [entry("two"), ...h]);
    expect(ws.projects[0].history.map((h) => h.id)).toEqual(["two", "one"]);
  });

  it("writes into the project the page shows when the selection names none", () => {
    const ws = workspace([project("a"), project("b")], "deleted");
    expect(setHistory(ws, [entry("x")]).projects.map((p) => p.history.length)).toEqual([1, 0]);
  });
});

describe("setters for a named project", () => {
  it("address the project given, not the selected one", () => {
    const ws = deepFreeze(workspace([project("a"), project("b")], "b"));
    const next = setEnvironmentsFor(
      setHistoryFor(ws, "a", (h) => [entry("sent"), ...h]),
      "a",
      (envs) => updateVariable(envs, NO_ENVIRONMENT, "token", "t"),
    );
    expect(next.projects[0].history.map((h) => h.id)).toEqual(["sent"]);
    expect(plainEnvs(next.projects[0].environments)).toEqual({ [NO_ENVIRONMENT]: { token: "t" } });
    expect(next.projects[1]).toBe(ws.projects[1]);
    expect(setHistoryFor(ws, "gone", [entry("x")])).toBe(ws);
  });

  it("two variables set in one send both stay", () => {
    let ws = workspace([project("a")]);
    const set = (name: string, value: string) =>
      (ws = setEnvironments(ws, (envs) => updateVariable(envs, NO_ENVIRONMENT, name, value)));
    set("one", "1");
    set("two", "2");
    expect(plainEnvs(ws.projects[0].environments)).toEqual({ [NO_ENVIRONMENT]: { one: "1", two: "2" } });
  });
});

it("createDefaultRequest gives a blank header row for an empty list", () => {
  expect(createDefaultRequest([]).headers).toEqual([{ key: "", value: "", enabled: true }]);
  expect(createDefaultRequest([{ key: "A", value: "1", enabled: true }])).toMatchObject({
    method: "GET",
    url: "",
    headers: [{ key: "A", value: "1", enabled: true }],
    body: "{\n  \n}",
    bodyType: "json",
    preRequestScript: "// Pre-request script\n",
    postResponseScript: "// Post-response script\n",
  });
  expect(createDefaultRequest([])).not.toHaveProperty("id");
});
