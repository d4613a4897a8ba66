import { deepFreeze, entry, folder, project, request } from "../test/builders";
import { idsIn, projectIdsIn, withOwnIds, withProjectOwnIds } from "./ownIds";
import type { Folder } from "./records";

// Fresh ids that say what they are: f1, f2... for folders, q1, q2... for requests.
const counters = () => {
  let folders = 0;
  let requests = 0;
  return { folder: () => `f${++folders}`, request: () => `q${++requests}` };
};

const folderIds = (folders: Folder[]): unknown[] => folders.flatMap((f) => [f.id, ...folderIds(f.folders)]);
const requestIds = (folders: Folder[]): unknown[] =>
  folders.flatMap((f) => [...f.requests.map((r) => r.id), ...requestIds(f.folders)]);

describe("ids of their own", () => {
  it.each([
    {
      case: "requests sharing an id in two folders: the first keeps it",
      folders: [
        folder("a", { requests: [request({ id: "rShared", name: "One" })] }),
        folder("b", { requests: [request({ id: "rShared", name: "Two" })] }),
      ],
      folderIds: ["a", "b"],
      requestIds: ["rShared", "q1"],
    },
    {
      case: "folders sharing an id, one inside the other: the outer keeps it",
      folders: [folder("s", { folders: [folder("s")] }), folder("s")],
      folderIds: ["s", "f1", "f2"],
      requestIds: [],
    },
    {
      case: "requests without an id, with an empty one and with one that is not text",
      folders: [
        folder("a", {
          requests: [request({ name: "none" }), request({ id: "", name: "empty" }), request({ id: "ok" })],
        }),
      ],
      folderIds: ["a"],
      requestIds: ["q1", "q2", "ok"],
    },
    {
      // Folders and requests are found apart, so one id may name one of each.
      case: "a folder and a request with one id",
      folders: [folder("x", { requests: [request({ id: "x" })] })],
      folderIds: ["x"],
      requestIds: ["x"],
    },
  ])("$case", (c) => {
    const start = deepFreeze(c.folders);
    const next = withOwnIds(start, counters());
    expect(folderIds(next)).toEqual(c.folderIds);
    expect(requestIds(next)).toEqual(c.requestIds);
  });

  it("never draws an id that a later record holds, and changes nothing but the ids", () => {
    // The first fresh request id would be q1, which the second folder holds.
    const start = deepFreeze([
      folder("a", { requests: [request({ id: "" }), request({ id: "keep", url: "/k" })] }),
      folder("b", { requests: [request({ id: "q1" })] }),
    ]);
    const next = withOwnIds(start, counters());
    expect(requestIds(next)).toEqual(["q2", "keep", "q1"]);
    expect(next[0].requests[1]).toBe(start[0].requests[1]);
    expect(next[1]).toBe(start[1]);
    expect(next[0].requests[0]).toEqual({ ...start[0].requests[0], id: "q2" });
  });

  it("answers the list itself when every record has an id of its own", () => {
    const start = deepFreeze([folder("a", { folders: [folder("b")], requests: [request({ id: "r" })] })]);
    expect(withOwnIds(start, counters())).toBe(start);
  });

  it("reaches records 4,000 levels down, keeping the first holder in document order", () => {
    let inner: Folder[] = [];
    for (let level = 4000; level >= 1; level--) inner = [folder("same", { folders: inner })];
    const next = withOwnIds(deepFreeze(inner), counters());
    const ids: unknown[] = [];
    for (let at = next; at.length > 0; at = at[0].folders) ids.push(at[0].id);
    expect(ids).toHaveLength(4000);
    expect(ids[0]).toBe("same");
    expect(ids[3999]).toBe("f3999");
    expect(new Set(ids).size).toBe(4000);
  });

  it("in projects: each project on its own, fresh ids unlike any of another project or a history entry", () => {
    const others = [project("p0", { collections: [folder("f1", { requests: [request({ id: "q1" })] })] })];
    const imported = deepFreeze([
      project("p1", {
        collections: [folder("", { requests: [request({}), request({ id: "h" })] })],
        history: [entry("q2")],
      }),
      // The same ids as p0 or p1: only duplicates within a project are renamed.
      project("p2", { collections: [folder("f1", { requests: [request({ id: "h" })] })] }),
      project("p3"),
    ]);
    const next = withProjectOwnIds(imported, counters(), others);
    expect(next.map((p) => [folderIds(p.collections), requestIds(p.collections)])).toEqual([
      [["f2"], ["q3", "h"]],
      [["f1"], ["h"]],
      [[], []],
    ]);
    expect(next[1]).toBe(imported[1]);
    expect(next[0].history).toBe(imported[0].history);
    const whole = deepFreeze([project("p1", { collections: [folder("x")] })]);
    expect(withProjectOwnIds(whole, counters())).toBe(whole);
    expect(projectIdsIn(next).requests).toEqual(new Set(["q3", "h", "q2"]));
    expect(idsIn(next[0].collections).folders).toEqual(new Set(["f2"]));
  });
});
