import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { MAX_FOLDER_DEPTH } from "../../store/collections";
import { insideBlock, lineSpan, lineTops, type TreeLine } from "./treeLines";
import { DeeperNote, FolderRow, RequestRow } from "./TreeRows";
import type { TreeCallbacks } from "./treeTypes";
import { useBandInView } from "./useBandInView";

export interface TreeViewProps {
  lines: readonly TreeLine[];
  callbacks: TreeCallbacks;
}

// At most one menu per folder: its own, or the one of a request, by position.
type OpenMenu = { kind: "folder" } | { kind: "request"; index: number };
type OpenMenus = ReadonlyMap<string, OpenMenu>;

const NONE: OpenMenus = new Map();

function withMenu(menus: OpenMenus, path: string, menu: OpenMenu | null): OpenMenus {
  const next = new Map(menus);
  if (menu === null) next.delete(path);
  else next.set(path, menu);
  return next;
}

function sameView(a: TreeViewProps, b: TreeViewProps): boolean {
  if (a.lines !== b.lines) return false;
  return (Object.keys(a.callbacks) as (keyof TreeCallbacks)[]).every((name) => a.callbacks[name] === b.callbacks[name]);
}

// Draws a run of tree lines, only those near the view, each with the fixed
// height of its kind, so neither the page's elements nor the work of a draw
// grow with the lines out of view. It keeps the open menus of all its
// folders, keyed by their place; a press anywhere in the page closes each
// menu whose folder's block it misses.
export const TreeView = memo(function TreeView({ lines, callbacks }: TreeViewProps) {
  const [menus, setMenus] = useState<OpenMenus>(NONE);
  const container = useRef<HTMLDivElement>(null);
  const tops = useMemo(() => lineTops(lines), [lines]);
  const band = useBandInView(container, tops[lines.length]);
  const span =
    band === null ? { start: 0, end: lines.length, before: 0, after: 0 } : lineSpan(tops, band.from, band.to);

  const toggleFolderMenu = useCallback(
    (path: string) => setMenus((current) => withMenu(current, path, current.has(path) ? null : { kind: "folder" })),
    [],
  );
  const toggleRequestMenu = useCallback((path: string, index: number) => {
    setMenus((current) => {
      const open = current.get(path);
      const same = open?.kind === "request" && open.index === index;
      return withMenu(current, path, same ? null : { kind: "request", index });
    });
  }, []);
  const closeMenu = useCallback(
    (path: string) => setMenus((current) => (current.has(path) ? withMenu(current, path, null) : current)),
    [],
  );

  const open = menus.size > 0;
  useEffect(() => {
    if (!open) return;
    const listener = (event: MouseEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      const line = target && container.current?.contains(target) ? target.closest("[data-tree-path]") : null;
      const at = line?.getAttribute("data-tree-path") ?? null;
      setMenus((current) => {
        const kept = new Map([...current].filter(([path]) => at !== null && insideBlock(at, path)));
        return kept.size === current.size ? current : kept;
      });
    };
    document.addEventListener("mousedown", listener);
    return () => document.removeEventListener("mousedown", listener);
  }, [open]);

  return (
    <div ref={container}>
      {span.before > 0 ? <div aria-hidden style={{ height: `${span.before}px` }} /> : null}
      {lines.slice(span.start, span.end).map((line) => {
        if (line.kind === "gap") return <div key={line.key} aria-hidden className="h-1" />;
        if (line.kind === "deeper") return <DeeperNote key={line.key} path={line.path} count={line.count} />;
        const menu = menus.get(line.path);
        if (line.kind === "folder") {
          const { folder } = line;
          const hasContent =
            (Array.isArray(folder.folders) && folder.folders.length > 0) ||
            (Array.isArray(folder.requests) && folder.requests.length > 0);
          return (
            <FolderRow
              key={line.key}
              id={folder.id}
              name={folder.name}
              path={line.path}
              depth={line.depth}
              open={folder.isOpen === true}
              hasContent={hasContent}
              canAddSubfolder={line.depth + 1 < MAX_FOLDER_DEPTH}
              menuOpen={menu?.kind === "folder"}
              onToggleMenu={toggleFolderMenu}
              onCloseMenu={closeMenu}
              onToggleFolder={callbacks.onToggleFolder}
              onAddSubfolder={callbacks.onAddSubfolder}
              onCreateInCollection={callbacks.onCreateInCollection}
              onSaveToCollection={callbacks.onSaveToCollection}
              onRenameCollection={callbacks.onRenameCollection}
              onDeleteCollection={callbacks.onDeleteCollection}
            />
          );
        }
        return (
          <RequestRow
            key={line.key}
            request={line.request}
            index={line.index}
            folderId={line.folder.id}
            path={line.path}
            nested={line.depth > 0}
            menuOpen={menu?.kind === "request" && menu.index === line.index}
            onToggleMenu={toggleRequestMenu}
            onCloseMenu={closeMenu}
            onSelectRequest={callbacks.onSelectRequest}
            onRenameRequest={callbacks.onRenameRequest}
            onDeleteRequest={callbacks.onDeleteRequest}
            methodCasing={callbacks.methodCasing}
            getMethodClass={callbacks.getMethodClass}
          />
        );
      })}
      {span.after > 0 ? <div aria-hidden style={{ height: `${span.after}px` }} /> : null}
    </div>
  );
}, sameView);
