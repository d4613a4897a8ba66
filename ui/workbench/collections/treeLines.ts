import { MAX_FOLDER_DEPTH } from "../../store/collections";
import { RecordCache } from "../../store/frozenRecords";
import type { Folder, Request } from "../../store/records";

// The tree is drawn as one flat run of lines, so neither the page's elements
// nor the views nest deeper as the folders do: what opening it costs grows
// with the lines shown, not with their depth.
//
// A line's place is the path of indices from the drawn folder ("0", or the
// collection's place in the list) down to its folder ("0/2/1"); a request
// line carries the path of its folder. A gap is the space between two
// collections and lies in no folder's block.
export type TreeLine =
  | { kind: "folder"; key: string; path: string; depth: number; folder: Folder }
  | { kind: "request"; key: string; path: string; depth: number; folder: Folder; request: Request; index: number }
  | { kind: "deeper"; key: string; path: string; depth: number; count: number }
  | { kind: "gap"; key: string; path: ""; depth: 0 };

function listOf<T>(value: T[] | undefined): T[] {
  return Array.isArray(value) ? value : [];
}

// Whether a press on the line at `path` lies inside the block of the folder
// at `folderPath`: its row, its requests, and everything under it.
export function insideBlock(path: string, folderPath: string): boolean {
  return path === folderPath || path.startsWith(`${folderPath}/`);
}

type Pending =
  | { kind: "folder"; folder: Folder; path: string; depth: number }
  | { kind: "requests"; folder: Folder; path: string; depth: number };

// The lines of `item` drawn at `depth`, in the order shown: a folder's row,
// then while it is open its subfolders with their content, then its
// requests. Below the deepest level a folder's subfolders are not drawn; a
// line says how many there are instead. Built without recursion.
export function treeLines(item: Folder, depth: number, root = "0"): TreeLine[] {
  const lines: TreeLine[] = [];
  const todo: Pending[] = [{ kind: "folder", folder: item, path: root, depth }];
  while (todo.length > 0) {
    const next = todo.pop()!;
    const { folder, path } = next;
    if (next.kind === "requests") {
      listOf(folder.requests).forEach((request, index) =>
        lines.push({ kind: "request", key: `r${path}:${index}`, path, depth: next.depth, folder, request, index }),
      );
      continue;
    }
    lines.push({ kind: "folder", key: `f${path}`, path, depth: next.depth, folder });
    if (folder.isOpen !== true) continue;
    // Taken from the end: the requests come after the subfolders.
    todo.push({ kind: "requests", folder, path, depth: next.depth });
    const children = listOf(folder.folders);
    if (children.length === 0) continue;
    if (next.depth + 1 >= MAX_FOLDER_DEPTH) {
      lines.push({ kind: "deeper", key: `d${path}`, path, depth: next.depth + 1, count: children.length });
      continue;
    }
    for (let index = children.length - 1; index >= 0; index--) {
      todo.push({ kind: "folder", folder: children[index], path: `${path}/${index}`, depth: next.depth + 1 });
    }
  }
  return lines;
}

// The lines of each collection, kept for each record with the place it was
// drawn at: a keystroke in a saved request replaces one collection, and the
// others' lines are taken as they are.
const linesOfCollection = new RecordCache<Folder, { root: string; lines: TreeLine[] }>();

function collectionLines(collection: Folder, root: string): TreeLine[] {
  const known = linesOfCollection.get(collection);
  if (known && known.root === root) return known.lines;
  const lines = treeLines(collection, 0, root);
  linesOfCollection.set(collection, { root, lines });
  return lines;
}

// The lines of the whole list, every collection at depth 0 with its place in
// the list as the root of its paths, a gap between two collections.
export function listLines(collections: readonly Folder[]): TreeLine[] {
  const lines: TreeLine[] = [];
  for (let index = 0; index < collections.length; index++) {
    if (index > 0) lines.push({ kind: "gap", key: `g${index}`, path: "", depth: 0 });
    for (const line of collectionLines(collections[index], String(index))) lines.push(line);
  }
  return lines;
}

// Every line of a kind has the same height in pixels, so the lines in view
// follow from the scroll position alone, without measuring any of them.
export const LINE_HEIGHT: Readonly<Record<TreeLine["kind"], number>> = { folder: 36, request: 47, deeper: 27, gap: 4 };

// Where each line starts, in pixels from the top of the first; one more entry
// holds the height of all the lines.
export function lineTops(lines: readonly TreeLine[]): Float64Array {
  const tops = new Float64Array(lines.length + 1);
  for (let index = 0; index < lines.length; index++) tops[index + 1] = tops[index] + LINE_HEIGHT[lines[index].kind];
  return tops;
}

export interface LineSpan {
  // The lines drawn are lines[start] up to, not including, lines[end].
  start: number;
  end: number;
  // The heights left blank above and below them.
  before: number;
  after: number;
}

// The first index from `low` on whose value passes `test`, which holds for
// every later one too; `high` when none does.
function firstWhere(tops: Float64Array, low: number, high: number, test: (top: number) => boolean): number {
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (test(tops[middle])) high = middle;
    else low = middle + 1;
  }
  return low;
}

// The lines that meet the band from `from` to `to` pixels below the top of
// the first line, found in the tops of lineTops. An empty band, or one
// outside the lines, draws no line.
export function lineSpan(tops: Float64Array, from: number, to: number): LineSpan {
  const count = tops.length - 1;
  // The first line reaching below `from`: the one whose bottom, the next
  // line's top, is the first below it.
  const start = firstWhere(tops, 1, count + 1, (top) => top > from) - 1;
  // Then each line starting above `to`.
  const end = from < to ? firstWhere(tops, start, count, (top) => top >= to) : start;
  return { start, end, before: tops[start], after: tops[count] - tops[end] };
}
