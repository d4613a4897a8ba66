import { MAX_FOLDER_DEPTH } from "../../store/collections";
import type { Folder, Request } from "../../store/records";

// The tree is drawn as one flat run of lines, so neither the page's elements
// nor the views nest deeper as the folders do: what opening it costs grows
// with the lines shown, not with their depth.
//
// A line's place is the path of indices from the drawn folder ("0") down to
// its folder ("0/2/1"); a request line carries the path of its folder.
export type TreeLine =
  | { kind: "folder"; key: string; path: string; depth: number; folder: Folder }
  | { kind: "request"; key: string; path: string; depth: number; folder: Folder; request: Request; index: number }
  | { kind: "deeper"; key: string; path: string; depth: number; count: number };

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
export function treeLines(item: Folder, depth: number): TreeLine[] {
  const lines: TreeLine[] = [];
  const todo: Pending[] = [{ kind: "folder", folder: item, path: "0", depth }];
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

// Every line of a kind has the same height in pixels, so the lines in view
// follow from the scroll position alone, without measuring any of them.
export const LINE_HEIGHT: Readonly<Record<TreeLine["kind"], number>> = { folder: 36, request: 47, deeper: 27 };

// The height in pixels of all the lines.
export function treeHeight(lines: readonly TreeLine[]): number {
  let height = 0;
  for (const line of lines) height += LINE_HEIGHT[line.kind];
  return height;
}

export interface LineSpan {
  // The lines drawn are lines[start] up to, not including, lines[end].
  start: number;
  end: number;
  // The heights left blank above and below them.
  before: number;
  after: number;
}

// The lines that meet the band from `from` to `to` pixels below the top of
// the tree. An empty band, or one outside the tree, draws no line.
export function lineSpan(lines: readonly TreeLine[], from: number, to: number): LineSpan {
  let top = 0;
  let start = 0;
  // The first line reaching below `from`.
  while (start < lines.length && top + LINE_HEIGHT[lines[start].kind] <= from) top += LINE_HEIGHT[lines[start++].kind];
  const before = top;
  let end = start;
  // Then each line starting above `to`.
  while (end < lines.length && top < to && from < to) top += LINE_HEIGHT[lines[end++].kind];
  let after = 0;
  for (let index = end; index < lines.length; index++) after += LINE_HEIGHT[lines[index].kind];
  return { start, end, before, after };
}
