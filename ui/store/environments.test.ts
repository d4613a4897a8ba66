import { deepFreeze, project, workspace } from "../test/builders";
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

const withEnvs = (environments: Environments | undefined, activeEnv?: string) =>
  deepFreeze(workspace([project("p", { environments, activeEnv }), project("q")]));

describe("environments of the active project", () => {
  it("creates an empty environment after the others and makes it active", () => {
    const next = createEnvironment(withEnvs({ [NO_ENVIRONMENT]: {}, Dev: { a: "1" } }), "Staging");
    expect(Object.keys(environmentsOf(next.projects[0]))).toEqual([NO_ENVIRONMENT, "Dev", "Staging"]);
    expect(activeEnvOf(next.projects[0])).toBe("Staging");
  });

  it("a taken name selects the existing environment and keeps its variables", () => {
    const next = createEnvironment(withEnvs({ [NO_ENVIRONMENT]: {}, Dev: { a: "1" } }, NO_ENVIRONMENT), "Dev");
    expect(next.projects[0].environments).toEqual({ [NO_ENVIRONMENT]: {}, Dev: { a: "1" } });
    expect(next.projects[0].activeEnv).toBe("Dev");
  });

  it("a project without environments gets a map holding No Environment and the new one", () => {
    const next = createEnvironment(withEnvs(undefined), "Dev");
    expect(next.projects[0].environments).toEqual({ [NO_ENVIRONMENT]: {}, Dev: {} });
  });

  it.each([
    ["the active one makes No Environment active", "Dev", "Dev", NO_ENVIRONMENT],
    ["another one leaves the active one", "Prod", "Dev", "Dev"],
  ])("deleting %s", (_label, name, active, expected) => {
    const next = deleteEnvironment(withEnvs({ [NO_ENVIRONMENT]: {}, Dev: {}, Prod: {} }, active), name);
    expect(next.projects[0].environments).not.toHaveProperty(name);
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
  const envs = (variables: Record<string, string>): Environments => deepFreeze({ [NO_ENVIRONMENT]: {}, Dev: variables });

  it.each([
    ["an empty environment gets VAR_1", {}, "VAR_1"],
    ["three variables give VAR_4", { a: "1", b: "2", c: "3" }, "VAR_4"],
    ["a taken VAR_3 counts on to a free name", { VAR_1: "x", VAR_3: "y" }, "VAR_4"],
    ["several taken names are all skipped", { VAR_2: "x", VAR_3: "y" }, "VAR_4"],
  ])("addVariable: %s", (_label, variables, name) => {
    const next = addVariable(envs(variables), "Dev");
    expect(Object.keys(next.Dev)).toEqual([...Object.keys(variables), name]);
    expect(next.Dev[name]).toBe("value");
  });

  it("updateVariable sets in place, appends a new one and makes a missing environment", () => {
    const start = envs({ a: "1", b: "2" });
    expect(Object.entries(updateVariable(start, "Dev", "a", "9").Dev)).toEqual([["a", "9"], ["b", "2"]]);
    expect(Object.keys(updateVariable(start, "Dev", "c", "3").Dev)).toEqual(["a", "b", "c"]);
    expect(updateVariable(start, "New", "x", "1").New).toEqual({ x: "1" });
    expect(updateVariable(start, "Dev", "a", "1")).toBe(start);
  });

  it("keeps variable names that look like object members as ordinary names", () => {
    let next = updateVariable(envs({}), "Dev", "__proto__", "p");
    next = updateVariable(next, "Dev", "constructor", "c");
    expect(Object.keys(next.Dev)).toEqual(["__proto__", "constructor"]);
    expect(Object.getPrototypeOf(next.Dev)).toBe(Object.prototype);
    expect(deleteVariable(next, "Dev", "toString")).toBe(next);
  });

  it("deleteVariable removes one variable and keeps the order of the rest", () => {
    expect(Object.keys(deleteVariable(envs({ a: "1", b: "2", c: "3" }), "Dev", "b").Dev)).toEqual(["a", "c"]);
  });

  it.each([
    ["renames in place", { a: "1", b: "2", c: "3" }, "b", "x", [["a", "1"], ["x", "2"], ["c", "3"]]],
    ["holds back a rename to a taken name", { a: "1", b: "2" }, "a", "b", null],
    ["ignores a missing variable", { a: "1" }, "z", "y", null],
  ])("renameVariable %s", (_label, variables, from, to, entries) => {
    const start = envs(variables);
    const next = renameVariable(start, "Dev", from, to);
    if (entries === null) expect(next).toBe(start);
    else expect(Object.entries(next.Dev)).toEqual(entries);
  });

  it("setEnvironment replaces one environment's variables", () => {
    const next = setEnvironment(envs({ a: "1" }), "Dev", { b: "2" });
    expect(next).toEqual({ [NO_ENVIRONMENT]: {}, Dev: { b: "2" } });
  });
});
