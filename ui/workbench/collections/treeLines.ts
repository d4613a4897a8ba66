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

type Pending = { kind: "folder"; folder: Folder; path: string; depth: number } | { kind: "requests"; folder: Folder; path: string; depth: number };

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
