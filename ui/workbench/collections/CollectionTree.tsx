import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { MAX_FOLDER_DEPTH } from "../../store/collections";
import type { Folder } from "../../store/records";
import { insideBlock, lineSpan, treeHeight, treeLines } from "./treeLines";
import { DeeperNote, FolderRow, RequestRow } from "./TreeRows";
import type { TreeCallbacks } from "./treeTypes";

export interface CollectionTreeProps extends TreeCallbacks {
  item: Folder;
  depth: number;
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

// Lines drawn beyond each edge of the view, so a short scroll shows lines
// already there; the band moves in steps of this size.
const OVERSCAN = 400;

// A band of the tree in pixels from its top, or null for the whole tree.
type Band = { from: number; to: number } | null;

function sameBand(a: Band, b: Band): boolean {
  return a === b || (a !== null && b !== null && a.from === b.from && a.to === b.to);
}

// The band of the tree inside the view of the panel that scrolls it, widened
// to whole steps. Where nothing scrolls the tree or the view has no height
// (as where nothing is laid out), the whole tree is drawn. It is measured
// again when the tree's height changes, not for every change of its lines:
// measuring lays the page out at once, and a keystroke in a saved request
// changes a line without moving any.
function useBandInView(container: RefObject<HTMLDivElement | null>, height: number): Band {
  // Before the first measure, the first screen of lines.
  const [band, setBand] = useState<Band>(() => ({
    from: 0,
    to: (typeof window === "undefined" ? 0 : window.innerHeight) + OVERSCAN,
  }));
  useLayoutEffect(() => {
    const tree = container.current;
    const scroller = tree?.closest<HTMLElement>("[data-scroll-area]") ?? null;
    if (!tree || !scroller) {
      setBand(null);
      return;
    }
    const update = () => {
      const height = scroller.clientHeight;
      if (!(height > 0)) {
        setBand((current) => (current === null ? current : null));
        return;
      }
      const top = scroller.getBoundingClientRect().top - tree.getBoundingClientRect().top;
      const next = {
        from: Math.floor((top - OVERSCAN) / OVERSCAN) * OVERSCAN,
        to: Math.ceil((top + height + OVERSCAN) / OVERSCAN) * OVERSCAN,
      };
      setBand((current) => (sameBand(current, next) ? current : next));
    };
    update();
    scroller.addEventListener("scroll", update, { passive: true });
    window.addEventListener("resize", update);
    // A tree above this one that grows or shrinks moves this one.
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    if (observer) {
      observer.observe(scroller);
      for (const child of scroller.children) observer.observe(child);
    }
    return () => {
      scroller.removeEventListener("scroll", update);
      window.removeEventListener("resize", update);
      observer?.disconnect();
    };
  }, [container, height]);
  return band;
}

// Draws one folder with everything under it, only the lines near the view. The tree keeps the open menus
// of all its folders, keyed by their place in it; a press anywhere in the
// page closes each menu whose folder's block it misses.
export const CollectionTree = memo(function CollectionTree(props: CollectionTreeProps) {
  const { item, depth, ...callbacks } = props;
  const [menus, setMenus] = useState<OpenMenus>(NONE);
  const container = useRef<HTMLDivElement>(null);
  const lines = useMemo(() => treeLines(item, depth), [item, depth]);
  const height = useMemo(() => treeHeight(lines), [lines]);
  const band = useBandInView(container, height);
  const span =
    band === null ? { start: 0, end: lines.length, before: 0, after: 0 } : lineSpan(lines, band.from, band.to);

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
        const menu = menus.get(line.path);
        if (line.kind === "deeper") return <DeeperNote key={line.key} path={line.path} count={line.count} />;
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
});
