import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { NativeBridge } from "../native/bridge";
import type { Folder } from "../store/records";
import { projectListText } from "../store/orderedJson";
import { STORAGE_KEYS } from "../store/storage";
import { folder, project } from "../test/builders";
import { flushStoredState } from "../test/flushStorage";
import { model, startAppModel, storedProjects } from "./testing";

// A small shell behind the real bridge wrappers: the dialogs answer the next
// queued path, files live in a map.
function installShell(files: Map<string, string>, paths: string[]) {
  const calls: string[] = [];
  const invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    calls.push(cmd);
    switch (cmd) {
      case "plugin:dialog|open":
      case "plugin:dialog|save":
        return paths.shift() ?? null;
      case "plugin:fs|read_text_file":
        return files.get(args.path as string) ?? Promise.reject(`No such file: ${args.path}`);
      case "plugin:fs|write_text_file":
        files.set(args.path as string, args.data as string);
        return null;
      case "plugin:opener|reveal_item_in_dir":
        return null;
      default:
        return Promise.reject(`Command ${cmd} not found`);
    }
  };
  window.__QUORVELL__ = { invoke } as Partial<NativeBridge> as NativeBridge;
  return calls;
}

function start(projects: unknown[]) {
  startAppModel({ [STORAGE_KEYS.projects]: projectListText(projects) });
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  window.__QUORVELL__ = undefined;
});

describe("the file operations of the app model", () => {
  it("export the workspace and import it again as copies that the store can tell apart", async () => {
    const files = new Map<string, string>();
    const calls = installShell(files, ["/home/me/ws.json", "/home/me/ws.json"]);
    start([project("p1", { name: "Shop" })]);

    await act(() => model.exportWorkspace());
    expect(files.get("/home/me/ws.json")).toBe(projectListText(model.projects, 2));
    await userEvent.click(screen.getByRole("button", { name: "View Location" }));
    expect(calls).toContain("plugin:opener|reveal_item_in_dir");

    await act(() => model.importWorkspace());
    const [original, copy] = model.projects;
    expect(copy).toEqual({ ...original, id: expect.stringMatching(/^[0-9a-z]{9}$/) });
    expect(model.activeProjectId).toBe("p1");
    flushStoredState();
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(projectListText(model.projects));
    expect(screen.getByText("Successfully imported 1 projects.")).toBeInTheDocument();
  });

  it("import folders without an id, which the folder operations then reach one at a time", async () => {
    // Three folders of one name and no id, one inside another, and a request.
    const file = [
      { name: "Twin", requests: [{ id: "r1", name: "Old", method: "GET", url: "/a" }], folders: [{ name: "Twin" }] },
      { name: "Twin" },
    ];
    installShell(new Map([["/tmp/c.json", JSON.stringify(file)]]), ["/tmp/c.json"]);
    start([project("p1", { collections: [folder("old")] })]);
    await act(() => model.importCollections());
    const [first, second] = model.collections;
    const inner = first.folders[0];
    expect(new Set([first.id, second.id, inner.id, undefined, ""]).size).toBe(5);

    const answerPrompt = async (text: string) => {
      const input = screen.getByRole("textbox");
      await userEvent.clear(input);
      await userEvent.type(input, `${text}{Enter}`);
    };
    act(() => model.renameCollection(first.id, "Twin"));
    await answerPrompt("Renamed");
    act(() => model.addSubfolder(inner.id));
    await answerPrompt("Child");
    act(() => model.createInCollection(second.id));
    await answerPrompt("Made");
    act(() => model.deleteCollectionRequest(first.id, "r1", "Old"));
    await userEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(model.collections.map((f) => [f.name, f.requests.map((r) => r.name), f.folders.map((g) => g.name)])).toEqual(
      [
        ["Renamed", [], ["Twin"]],
        ["Twin", ["Made"], []],
      ],
    );
    expect(model.collections[0].folders[0].folders.map((f) => f.name)).toEqual(["Child"]);
    // The new request is stored, and its later edits go to it.
    act(() => model.setRequest((r) => ({ ...r, url: "/made" })));
    expect(storedProjects()[0].collections[1].requests[0]).toMatchObject({ name: "Made", url: "/made" });

    act(() => model.deleteCollection(inner.id, "Twin"));
    await userEvent.click(screen.getByRole("button", { name: "Delete" }));
    act(() => model.deleteCollection(second.id, "Twin"));
    await userEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(model.collections).toEqual([{ ...first, name: "Renamed", requests: [], folders: [] }]);
    expect(storedProjects()[0].collections).toEqual(model.collections);
  });

  it("import collections from a file that starts with a byte-order mark", async () => {
    const imported = [folder("0.3", { name: "Imported" })];
    const files = new Map([["/tmp/c.json", "\uFEFF" + JSON.stringify(imported, null, 2)]]);
    installShell(files, ["/tmp/c.json"]);
    start([project("p1", { collections: [folder("old")] })]);

    await act(() => model.importCollections());
    expect(model.collections).toEqual(imported);
    expect(storedProjects()[0].collections).toEqual(imported);
    expect(screen.getByText("Your collections have been updated.")).toBeInTheDocument();
  });

  describe("give records that share an id, or have none, ids of their own, so each operation reaches one", () => {
    const answerPrompt = async (text: string) => {
      const input = screen.getByRole("textbox");
      await userEvent.clear(input);
      await userEvent.type(input, `${text}{Enter}`);
    };
    const confirmDelete = () => userEvent.click(screen.getByRole("button", { name: "Delete" }));
    const shape = (folders: Folder[]): unknown =>
      folders.map((f) => [f.name, f.isOpen, f.requests.map((r) => `${r.name} ${r.url}`), shape(f.folders)]);

    // The same file imported, and the same list stored before a start.
    const starts = {
      "an imported collections file": async (file: unknown[]) => {
        installShell(new Map([["/tmp/c.json", JSON.stringify(file)]]), ["/tmp/c.json"]);
        start([project("p1")]);
        await act(() => model.importCollections());
      },
      "an imported workspace file": async (file: unknown[]) => {
        const workspaceFile = JSON.stringify([project("p2", { collections: file as Folder[] })]);
        installShell(new Map([["/tmp/w.json", workspaceFile]]), ["/tmp/w.json"]);
        // Into an empty list, which selects the imported project.
        startAppModel({ [STORAGE_KEYS.projects]: "[]" });
        await act(() => model.importWorkspace());
      },
      "a stored list": async (file: unknown[]) => {
        installShell(new Map(), []);
        startAppModel({ [STORAGE_KEYS.projects]: JSON.stringify([project("p1", { collections: file as Folder[] })]) });
      },
    };
    const stored = () => {
      const list = storedProjects();
      return shape(list[list.length - 1].collections);
    };

    it.each(Object.keys(starts))("requests sharing an id: from %s", async (from) => {
      const shared = (name: string) => ({ id: "rShared", name, method: "GET", url: `/${name}` });
      await starts[from as keyof typeof starts]([
        { id: "0.1", name: "A", requests: [shared("one")], folders: [] },
        { id: "0.2", name: "B", requests: [shared("two")], folders: [] },
      ]);
      act(() => model.selectRequest(model.collections[1].requests[0]));
      act(() => model.setRequest((r) => ({ ...r, url: "/typed" })));
      expect(stored()).toEqual([
        ["A", undefined, ["one /one"], []],
        ["B", undefined, ["two /typed"], []],
      ]);
      act(() => model.renameRequest(model.collections[0].requests[0].id, "one"));
      await answerPrompt("renamed");
      expect(stored()).toEqual([
        ["A", undefined, ["renamed /one"], []],
        ["B", undefined, ["two /typed"], []],
      ]);
    });

    it.each(Object.keys(starts))("folders sharing an id: from %s", async (from) => {
      await starts[from as keyof typeof starts]([
        { id: "0.5", name: "A", requests: [], folders: [] },
        { id: "0.5", name: "B", requests: [], folders: [], isOpen: false },
      ]);
      const [, second] = model.collections;
      act(() => model.toggleFolder(second.id));
      act(() => model.renameCollection(second.id, "B"));
      await answerPrompt("B2");
      act(() => model.addSubfolder(second.id));
      await answerPrompt("Sub");
      expect(stored()).toEqual([
        ["A", undefined, [], []],
        ["B2", true, [], [["Sub", true, [], []]]],
      ]);
      act(() => model.deleteCollection(model.collections[0].id, "A"));
      await confirmDelete();
      expect(stored()).toEqual([["B2", true, [], [["Sub", true, [], []]]]]);
    });

    it.each(Object.keys(starts))("requests without an id or with an empty one: from %s", async (from) => {
      await starts[from as keyof typeof starts]([
        {
          id: "0.1",
          name: "A",
          requests: [
            { name: "none", method: "GET", url: "/none" },
            { id: "", name: "empty", method: "GET", url: "/empty" },
          ],
          folders: [],
        },
      ]);
      for (const index of [0, 1]) {
        act(() => model.selectRequest(model.collections[0].requests[index]));
        act(() => model.setRequest((r) => ({ ...r, url: `/edited${index}` })));
      }
      expect(stored()).toEqual([["A", undefined, ["none /edited0", "empty /edited1"], []]]);
    });
  });
});
