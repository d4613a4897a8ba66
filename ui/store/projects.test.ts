import { deepFreeze, entry, envMap, folder, project, workspace } from "../test/builders";
import { createProject, deleteProject, duplicateProject, renameProject, selectProject } from "./projects";
import { NO_ENVIRONMENT } from "./records";
import { activeProjectOf } from "./workspace";

const three = () => deepFreeze(workspace([project("a"), project("b"), project("c")], "b"));

describe("project operations", () => {
  it("creates a project at the end and selects it", () => {
    const next = createProject(three(), "new", "API Docs");
    expect(next.projects.map((p) => p.id)).toEqual(["a", "b", "c", "new"]);
    expect(next.activeProjectId).toBe("new");
    expect(next.projects[3]).toEqual({
      id: "new",
      name: "API Docs",
      collections: [],
      history: [],
      environments: envMap({ [NO_ENVIRONMENT]: {} }),
      activeEnv: NO_ENVIRONMENT,
    });
  });

  it("duplicates a project with its records and their ids, selected, at the end", () => {
    const source = project("a", {
      name: "Main",
      collections: [folder("0.1")],
      history: [entry("h1")],
      activeEnv: "Dev",
    });
    const next = duplicateProject(deepFreeze(workspace([source, project("b")], "b")), "a", "copy");
    const copy = next.projects[2];
    expect(next.activeProjectId).toBe("copy");
    expect(copy).toMatchObject({ id: "copy", name: "Main (Copy)", activeEnv: "Dev" });
    expect(copy.collections).toBe(source.collections);
    expect(copy.history[0].id).toBe("h1");
  });

  it.each([
    ["the selected project passes the selection to the first remaining", "b", ["a", "c"], "a"],
    ["another project leaves the selection", "c", ["a", "b"], "b"],
  ])("deleting %s", (_label, id, ids, selected) => {
    const next = deleteProject(three(), id);
    expect(next.projects.map((p) => p.id)).toEqual(ids);
    expect(next.activeProjectId).toBe(selected);
  });

  it("deleting the project shown because the selection names none moves the selection on", () => {
    const stale = deepFreeze(workspace([project("a"), project("b")], "gone"));
    const next = deleteProject(stale, "a");
    expect(next.activeProjectId).toBe("b");
    expect(activeProjectOf(next.projects, next.activeProjectId)?.id).toBe("b");
  });

  it("deleting the last project leaves none selected", () => {
    expect(deleteProject(workspace([project("a")]), "a")).toEqual({ projects: [], activeProjectId: "" });
  });

  it.each([
    ["rename", (ws: ReturnType<typeof three>) => renameProject(ws, "gone", "X")],
    ["duplicate", (ws: ReturnType<typeof three>) => duplicateProject(ws, "gone", "copy")],
    ["delete", (ws: ReturnType<typeof three>) => deleteProject(ws, "gone")],
    ["rename to the same name", (ws: ReturnType<typeof three>) => renameProject(ws, "a", "project a")],
    ["select the selected one", (ws: ReturnType<typeof three>) => selectProject(ws, "b")],
  ])("%s of a missing project or without a change answers the input itself", (_label, operation) => {
    const ws = three();
    expect(operation(ws)).toBe(ws);
  });

  it("renames only the named project", () => {
    const next = renameProject(three(), "c", "Renamed");
    expect(next.projects.map((p) => p.name)).toEqual(["project a", "project b", "Renamed"]);
  });
});
