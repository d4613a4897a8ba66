import { deepFreeze, folder, request } from "../test/builders";
import {
  addSubfolder,
  deleteFolder,
  mapAllRequests,
  mapRequestsWithId,
  MAX_FOLDER_DEPTH,
  nestedDeeperThan,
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
import { blankRow, type Folder, type Request } from "./records";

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

  it("an absent or empty id addresses no folder", () => {
    const start = deepFreeze([
      folder("a", { folders: [{ name: "inside", requests: [], folders: [] }] }),
      { id: "", name: "empty id", requests: [request()], folders: [] },
    ]);
    for (const id of [undefined, ""]) {
      expect(toggleFolder(start, id)).toBe(start);
      expect(renameFolder(start, id, "X")).toBe(start);
      expect(deleteFolder(start, id)).toBe(start);
      expect(addSubfolder(start, id, newFolder("0.9", "Child"))).toBe(start);
      expect(putRequestFirst(start, id, request())).toBe(start);
      expect(deleteRequest(start, id, "r")).toBe(start);
    }
  });
});

// A collection with `levels` levels of folders, each holding one request;
// the folder at level n has the id "n".
function chain(levels: number): Folder[] {
  let inner: Folder[] = [];
  for (let level = levels; level >= 1; level--) {
    inner = [
      folder(String(level), {
        isOpen: true,
        folders: inner,
        requests: [request({ id: `r${level}`, name: `R${level}` })],
      }),
    ];
  }
  return inner;
}

function levelOf(folders: Folder[], level: number): Folder {
  let at = folders[0];
  for (let n = 1; n < level; n++) at = at.folders[0];
  return at;
}

describe("changing the requests of one id", () => {
  const edit = (url: string) => (r: Request) => ({ ...r, url });
  const walked = (folders: Folder[], id: string, change: (r: Request) => Request) =>
    mapAllRequests(folders, (r) => (r.id === id ? change(r) : r));

  it.each(["r1", "r2", "none"])("%s: the same list as a walk through every folder", (id) => {
    const start = tree();
    const once = mapRequestsWithId(start, id, edit("http://once"));
    expect(once).toEqual(walked(start, id, edit("http://once")));
    // Again on the list it answered, and on a list another operation made.
    expect(mapRequestsWithId(once, id, edit("http://twice"))).toEqual(walked(once, id, edit("http://twice")));
    const renamed = saveRequestInto(once, "deep", request({ id, name: "Copy" }));
    expect(mapRequestsWithId(renamed, id, edit("http://third"))).toEqual(walked(renamed, id, edit("http://third")));
  });

  it("copies only the folders on the way to the changed request, and nothing when no request changes", () => {
    const start = tree();
    const next = mapRequestsWithId(start, "r2", edit("http://new"));
    expect(next[1]).toBe(start[1]);
    expect(find(next, "deep")?.requests[0].url).toBe("http://new");
    expect(mapRequestsWithId(start, "r2", (r) => r)).toBe(start);
  });

  it("finds the requests again once a change gave one another id", () => {
    const start = tree();
    const moved = mapRequestsWithId(start, "r2", (r) => ({ ...r, id: "r9" }));
    expect(mapRequestsWithId(moved, "r2", edit("x"))).toBe(moved);
    expect(find(mapRequestsWithId(moved, "r9", edit("x")), "deep")?.requests[0].url).toBe("x");
  });
});

function depthOf(folders: Folder[]): number {
  let depth = 0;
  for (let at = folders; at.length > 0; at = at[0].folders) depth++;
  return depth;
}

describe("nesting", () => {
  it.each([
    { case: "no collections", folders: [], limit: 3, deeper: false },
    { case: "exactly the limit", folders: chain(3), limit: 3, deeper: false },
    { case: "one level past it", folders: chain(4), limit: 3, deeper: true },
    { case: "past it in a later collection", folders: [folder("flat"), ...chain(4)], limit: 3, deeper: true },
    {
      case: "an empty list of folders at the limit",
      folders: [folder("1", { folders: [folder("2", { folders: [] })] })],
      limit: 2,
      deeper: false,
    },
    { case: "4,000 levels", folders: chain(4000), limit: MAX_FOLDER_DEPTH, deeper: true },
  ])("$case: nested deeper than $limit is $deeper", ({ folders, limit, deeper }) => {
    expect(nestedDeeperThan(folders, limit)).toBe(deeper);
  });

  it("a folder at the deepest level takes no subfolder; the one above it still does", () => {
    const start = deepFreeze(chain(MAX_FOLDER_DEPTH));
    const child = newFolder("0.5", "Child");
    expect(addSubfolder(start, String(MAX_FOLDER_DEPTH), child)).toBe(start);
    const next = addSubfolder(start, String(MAX_FOLDER_DEPTH - 1), child);
    expect(levelOf(next, MAX_FOLDER_DEPTH - 1).folders[0]).toBe(child);
    expect(nestedDeeperThan(next)).toBe(false);
  });

  // A list stored before there was a limit: every operation works on the
  // levels the tree shows and keeps the rest as it is.
  it("operations on a 4,000-level list reach the shown levels and keep the deeper ones whole", () => {
    const start = deepFreeze(chain(4000));
    const renamed = renameFolder(start, "100", "Hundred");
    expect(levelOf(renamed, 100).name).toBe("Hundred");
    expect(levelOf(renamed, 101)).toBe(levelOf(start, 101));
    expect(renameFolder(start, "101", "Too deep")).toBe(start);
    expect(toggleFolder(start, "4000")).toBe(start);

    const requestRenamed = renameRequest(start, "r100", "Shown");
    expect(levelOf(requestRenamed, 100).requests[0].name).toBe("Shown");
    expect(renameRequest(start, "r101", "Hidden")).toBe(start);
    expect(
      levelOf(
        mapRequestsWithId(start, "r100", (r) => ({ ...r, name: "Shown" })),
        100,
      ).requests[0].name,
    ).toBe("Shown");
    expect(mapRequestsWithId(start, "r101", (r) => ({ ...r, name: "Hidden" }))).toBe(start);

    const cut = deleteFolder(start, "50");
    expect(depthOf(cut)).toBe(49);
    expect(deleteFolder(start, "3999")).toBe(start);
    expect(depthOf(start)).toBe(4000);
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
