import { deepFreeze, envMap, plainEnvs, project, varMap, workspace } from "../test/builders";
import {
  addVariable,
  createEnvironment,
  deleteEnvironment,
  deleteVariable,
  renameVariable,
  setActiveEnv,
  setEnvironment,
  updateVariable,
} from "./environments";
import { NO_ENVIRONMENT, type Environments } from "./records";
import { activeEnvOf, environmentsOf } from "./workspace";

const withEnvs = (environments: Record<string, Record<string, string>> | undefined, activeEnv?: string) =>
  deepFreeze(
    workspace([project("p", { environments: environments && envMap(environments), activeEnv }), project("q")]),
  );

describe("environments of the active project", () => {
  it("creates an empty environment after the others and makes it active", () => {
    const next = createEnvironment(withEnvs({ [NO_ENVIRONMENT]: {}, Dev: { a: "1" } }), "Staging");
    expect([...environmentsOf(next.projects[0]).keys()]).toEqual([NO_ENVIRONMENT, "Dev", "Staging"]);
    expect(activeEnvOf(next.projects[0])).toBe("Staging");
  });

  it("a taken name selects the existing environment and keeps its variables", () => {
    const next = createEnvironment(withEnvs({ [NO_ENVIRONMENT]: {}, Dev: { a: "1" } }, NO_ENVIRONMENT), "Dev");
    expect(plainEnvs(next.projects[0].environments)).toEqual({ [NO_ENVIRONMENT]: {}, Dev: { a: "1" } });
    expect(next.projects[0].activeEnv).toBe("Dev");
  });

  it("a project without environments gets a map holding No Environment and the new one", () => {
    const next = createEnvironment(withEnvs(undefined), "Dev");
    expect(plainEnvs(next.projects[0].environments)).toEqual({ [NO_ENVIRONMENT]: {}, Dev: {} });
  });

  it.each([
    ["the active one makes No Environment active", "Dev", "Dev", NO_ENVIRONMENT],
    ["another one leaves the active one", "Prod", "Dev", "Dev"],
  ])("deleting %s", (_label, name, active, expected) => {
    const next = deleteEnvironment(withEnvs({ [NO_ENVIRONMENT]: {}, Dev: {}, Prod: {} }, active), name);
    expect(next.projects[0].environments!.has(name)).toBe(false);
    expect(activeEnvOf(next.projects[0])).toBe(expected);
  });

  it.each([
    ["No Environment", NO_ENVIRONMENT],
    ["a missing environment", "Nope"],
    ["an inherited member name", "constructor"],
  ])("deleting %s changes nothing", (_label, name) => {
    const ws = withEnvs({ [NO_ENVIRONMENT]: {}, Dev: {} }, "Dev");
    expect(deleteEnvironment(ws, name)).toBe(ws);
  });

  it("sets the active environment of the active project only", () => {
    const next = setActiveEnv(withEnvs({ [NO_ENVIRONMENT]: {}, Dev: {} }), "Dev");
    expect(next.projects.map((p) => p.activeEnv)).toEqual(["Dev", NO_ENVIRONMENT]);
  });
});

describe("variables", () => {
  const envs = (variables: Record<string, string>): Environments =>
    deepFreeze(envMap({ [NO_ENVIRONMENT]: {}, Dev: variables }));
  const dev = (environments: Environments) => environments.get("Dev")!;

  it.each([
    ["an empty environment gets VAR_1", {}, "VAR_1"],
    ["three variables give VAR_4", { a: "1", b: "2", c: "3" }, "VAR_4"],
    ["a taken VAR_3 counts on to a free name", { VAR_1: "x", VAR_3: "y" }, "VAR_4"],
    ["several taken names are all skipped", { VAR_2: "x", VAR_3: "y" }, "VAR_4"],
  ])("addVariable: %s", (_label, variables, name) => {
    const next = addVariable(envs(variables), "Dev");
    expect([...dev(next).keys()]).toEqual([...Object.keys(variables), name]);
    expect(dev(next).get(name)).toBe("value");
  });

  it("updateVariable sets in place, appends a new one and makes a missing environment", () => {
    const start = envs({ a: "1", b: "2" });
    expect([...dev(updateVariable(start, "Dev", "a", "9"))]).toEqual([
      ["a", "9"],
      ["b", "2"],
    ]);
    expect([...dev(updateVariable(start, "Dev", "c", "3")).keys()]).toEqual(["a", "b", "c"]);
    expect([...updateVariable(start, "New", "x", "1").get("New")!]).toEqual([["x", "1"]]);
    expect(updateVariable(start, "Dev", "a", "1")).toBe(start);
  });

  it("keeps variable names that look like object members as ordinary names", () => {
    let next = updateVariable(envs({}), "Dev", "__proto__", "p");
    next = updateVariable(next, "Dev", "constructor", "c");
    expect([...dev(next)]).toEqual([
      ["__proto__", "p"],
      ["constructor", "c"],
    ]);
    expect(deleteVariable(next, "Dev", "toString")).toBe(next);
  });

  it("keeps names that look like numbers in the order they were made", () => {
    let next = envs({});
    for (const name of ["2", "10", "1"]) next = updateVariable(next, "Dev", name, `v${name}`);
    next = addVariable(next, "Dev");
    expect([...dev(next).keys()]).toEqual(["2", "10", "1", "VAR_4"]);
    expect([...dev(renameVariable(next, "Dev", "10", "0")).keys()]).toEqual(["2", "0", "1", "VAR_4"]);
  });

  it("deleteVariable removes one variable and keeps the order of the rest", () => {
    expect([...dev(deleteVariable(envs({ a: "1", b: "2", c: "3" }), "Dev", "b")).keys()]).toEqual(["a", "c"]);
  });

  it.each([
    [
      "renames in place",
      { a: "1", b: "2", c: "3" },
      "b",
      "x",
      [
        ["a", "1"],
        ["x", "2"],
        ["c", "3"],
      ],
    ],
    ["holds back a rename to a taken name", { a: "1", b: "2" }, "a", "b", null],
    ["ignores a missing variable", { a: "1" }, "z", "y", null],
  ])("renameVariable %s", (_label, variables, from, to, entries) => {
    const start = envs(variables);
    const next = renameVariable(start, "Dev", from, to);
    if (entries === null) expect(next).toBe(start);
    else expect([...dev(next)]).toEqual(entries);
  });

  it("setEnvironment replaces one environment's variables", () => {
    const next = setEnvironment(envs({ a: "1" }), "Dev", varMap({ b: "2" }));
    expect(plainEnvs(next)).toEqual({ [NO_ENVIRONMENT]: {}, Dev: { b: "2" } });
  });
});
