import { deepFreeze, folder, request } from "../test/builders";
import {
  addSubfolder,
  deleteFolder,
  deleteRequest,
  newCollectionRequest,
  newFolder,
  proposeRequestName,
  putRequestFirst,
  renameFolder,
  renameRequest,
  saveRequestInto,
  toggleFolder,
} from "./collections";
import { blankRow, type Folder } from "./records";

// Two collections; "deep" sits three levels down in the first.
function tree(): Folder[] {
  const deep = folder("deep", { requests: [request({ id: "r2", name: "Two" })] });
  const middle = folder("middle", { isOpen: true, folders: [deep] });
  const top = folder("top", { isOpen: true, folders: [middle], requests: [request({ id: "r1", name: "One" })] });
  const other = folder("other", { requests: [request({ id: "r1", name: "One again" })] });
  return deepFreeze([top, other]);
}

function find(folders: Folder[], id: string): Folder | undefined {
  for (const f of folders) {
    if (f.id === id) return f;
    const inner = find(f.folders, id);
    if (inner) return inner;
  }
  return undefined;
}

describe("tree operations", () => {
  it("saving into a folder three levels deep puts the copy first and opens only that folder", () => {
    const copy = request({ id: "new", name: "Saved" });
    const start = tree();
    const next = saveRequestInto(start, "deep", copy);
    const deep = find(next, "deep")!;
    expect(deep.requests.map((r) => r.id)).toEqual(["new", "r2"]);
    expect(deep.isOpen).toBe(true);
    expect(find(next, "middle")!.isOpen).toBe(true);
    expect(find(next, "other")).toBe(start[1]);
  });

  it("saving for a folder without an id goes first into the first collection", () => {
    const copy = request({ id: "new" });
    expect(saveRequestInto(tree(), undefined, copy)[0].requests.map((r) => r.id)).toEqual(["new", "r1"]);
    expect(saveRequestInto([], undefined, copy)).toEqual([]);
  });

  it("adds a subfolder at the front of its parent and opens the parent", () => {
    const next = addSubfolder(tree(), "deep", newFolder("0.7", "Child"));
    const deep = find(next, "deep")!;
    expect(deep.isOpen).toBe(true);
    expect(deep.folders).toEqual([{ id: "0.7", name: "Child", requests: [], folders: [], isOpen: true }]);
  });

  it("toggles and renames a folder at depth", () => {
    expect(find(toggleFolder(tree(), "deep"), "deep")!.isOpen).toBe(true);
    expect(find(toggleFolder(tree(), "middle"), "middle")!.isOpen).toBe(false);
    expect(find(renameFolder(tree(), "deep", "Renamed"), "deep")!.name).toBe("Renamed");
  });

  it("does not search inside a folder that matches", () => {
    const inner = folder("same");
    const outer = folder("same", { isOpen: false, folders: [inner] });
    const [after] = toggleFolder(deepFreeze([outer]), "same");
    expect(after.isOpen).toBe(true);
    expect(after.folders[0]).toBe(inner);
  });

  it("deleting removes every folder with the id at any depth, with its content", () => {
    const twin = folder("deep");
    const start = deepFreeze([...tree(), folder("x", { folders: [twin] })]);
    const next = deleteFolder(start, "deep");
    expect(find(next, "deep")).toBeUndefined();
    expect(find(next, "middle")!.folders).toEqual([]);
    expect(find(next, "x")!.folders).toEqual([]);
  });

  it("renames every request with the id in the whole tree", () => {
    const next = renameRequest(tree(), "r1", "Renamed");
    expect(next[0].requests[0].name).toBe("Renamed");
    expect(next[1].requests[0].name).toBe("Renamed");
  });

  it("removes a request only from the folder named", () => {
    const next = deleteRequest(tree(), "other", "r1");
    expect(next[1].requests).toEqual([]);
    expect(next[0].requests.map((r) => r.id)).toEqual(["r1"]);
  });

  it.each([
    ["toggle", (t: Folder[]) => toggleFolder(t, "missing")],
    ["rename", (t: Folder[]) => renameFolder(t, "missing", "X")],
    ["delete", (t: Folder[]) => deleteFolder(t, "missing")],
    ["delete a request", (t: Folder[]) => deleteRequest(t, "top", "missing")],
    ["rename a request", (t: Folder[]) => renameRequest(t, "missing", "X")],
    ["put a request", (t: Folder[]) => putRequestFirst(t, "missing", request())],
  ])("%s on a missing id answers the input itself", (_label, operation) => {
    const start = tree();
    expect(operation(start)).toBe(start);
  });

  it("an absent id addresses none of the folders that lack one", () => {
    const start = deepFreeze([folder("a"), { name: "no id 1", requests: [], folders: [] }, { name: "no id 2", requests: [], folders: [] }]);
    expect(deleteFolder(start, undefined)).toBe(start);
    expect(putRequestFirst(start, undefined, request())).toBe(start);
  });

  it("a toggle with an absent id opens the closed folders that lack one, so their content can be reached", () => {
    const nested: Folder = { name: "no id inside", requests: [], folders: [] };
    const start = deepFreeze([folder("a", { folders: [nested] }), { name: "no id", requests: [request()], folders: [] }]);
    const next = toggleFolder(start, undefined);
    expect(next.map((f) => f.isOpen)).toEqual([start[0].isOpen, true]);
    expect(next[0].folders[0].isOpen).toBe(true);
    expect(toggleFolder(next, undefined)[1].isOpen).toBe(false);
  });
});

describe("new requests and the proposed name", () => {
  it.each([
    ["https://api.example.com/users", "users"],
    ["https://api.example.com/users/", "New Request"],
    ["", "New Request"],
    ["localhost:8080", "localhost:8080"],
    ["{{base}}/items?page=2", "items?page=2"],
  ])("the URL %j proposes %j", (url, name) => {
    expect(proposeRequestName(url)).toBe(name);
  });

  it("a request made in a collection takes the default headers as they are", () => {
    expect(newCollectionRequest("r", "N", []).headers).toEqual([]);
    expect(newCollectionRequest("r", "N", [])).toMatchObject({
      id: "r",
      name: "N",
      method: "GET",
      url: "",
      params: [blankRow()],
      body: "{\n  \n}",
      bodyType: "json",
      preRequestScript: "",
      postResponseScript: "",
    });
  });
});
