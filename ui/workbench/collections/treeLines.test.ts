import type { Folder } from "../../store/records";
import { LINE_HEIGHT, lineSpan, lineTops, listLines, treeLines, type TreeLine } from "./treeLines";

// One open folder holding two requests and one open subfolder holding one:
// lines folder 0-36, folder 36-72, request 72-119, request 119-166, request 166-213.
const request = (id: string) =>
  ({ id, name: id, method: "GET", url: "/", bodyType: "json" }) as Folder["requests"][number];
const tree: Folder = {
  id: "a",
  name: "A",
  isOpen: true,
  folders: [{ id: "b", name: "B", isOpen: true, folders: [], requests: [request("b1")] }],
  requests: [request("a1"), request("a2")],
};
const lines = treeLines(tree, 0);
const TOTAL = lines.reduce((sum, line) => sum + LINE_HEIGHT[line.kind], 0);
const height = (from: number, to: number) =>
  lines.slice(from, to).reduce((sum, line: TreeLine) => sum + LINE_HEIGHT[line.kind], 0);

describe("lineSpan", () => {
  it.each([
    { band: "the whole tree and more", from: -500, to: 5000, start: 0, end: 5 },
    { band: "the first pixel", from: 0, to: 1, start: 0, end: 1 },
    { band: "ending on a line's top edge", from: 0, to: 36, start: 0, end: 1 },
    { band: "starting on a line's bottom edge", from: 36, to: 73, start: 1, end: 3 },
    { band: "inside one line", from: 80, to: 90, start: 2, end: 3 },
    { band: "the last pixel", from: 212, to: 213, start: 4, end: 5 },
    { band: "above the tree", from: -300, to: -10, start: 0, end: 0 },
    { band: "below the tree", from: 213, to: 900, start: 5, end: 5 },
    { band: "of no height", from: 50, to: 50, start: 1, end: 1 },
    { band: "turned around", from: 200, to: 10, start: 4, end: 4 },
  ])("for a band $band draws lines $start to $end and keeps the tree's height", ({ from, to, start, end }) => {
    expect(lines.map((line) => line.kind)).toEqual(["folder", "folder", "request", "request", "request"]);
    const span = lineSpan(lineTops(lines), from, to);
    expect({ start: span.start, end: span.end }).toEqual({ start, end });
    expect(span.before).toBe(height(0, start));
    expect(span.after).toBe(height(end, lines.length));
    expect(span.before + height(start, end) + span.after).toBe(TOTAL);
  });

  it("draws nothing for an empty list", () => {
    expect(lineSpan(lineTops([]), 0, 100)).toEqual({ start: 0, end: 0, before: 0, after: 0 });
  });
});

describe("listLines", () => {
  const closed = (id: string) => ({ ...tree, id, isOpen: false });

  it("puts every collection's lines in one run, a gap between two, each rooted at its place", () => {
    const all = listLines([tree, closed("c")]);
    expect(all.map((line) => `${line.kind}:${line.path}`)).toEqual([
      "folder:0",
      "folder:0/0",
      "request:0/0",
      "request:0",
      "request:0",
      "gap:",
      "folder:1",
    ]);
    expect(new Set(all.map((line) => line.key)).size).toBe(all.length);
  });

  it("keeps the lines of each collection that did not change or move, and makes the others again", () => {
    const rows = (collections: Folder[]) => listLines(collections).filter((line) => line.kind !== "gap");
    const [a, b, c] = [closed("a"), closed("b"), closed("c")];
    const before = rows([a, b, c]);
    const changed = { ...b, name: "B2" };
    const after = rows([a, changed, c]);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).not.toBe(before[1]);
    expect(after[2]).toBe(before[2]);
    // Behind a removed collection every later one moves up a place.
    const moved = rows([changed, c]);
    expect(moved.map((line) => line.path)).toEqual(["0", "1"]);
    expect(moved[1]).not.toBe(after[2]);
  });
});
