import {
  ChevronDown,
  ChevronRight,
  EllipsisVertical,
  Folder as FolderIcon,
  FolderOpen,
  FolderPlus,
  Pen,
  Plus,
  Save,
  Trash2,
} from "lucide-react";
import { memo, useCallback, useRef, useState, type MouseEvent } from "react";
import type { Folder, Request } from "../../store/records";
import { joinClassNames } from "../../shell/classNames";
import { Menu, MenuItem, MenuSeparator } from "../sidepanel/Menu";
import { MethodChip } from "../sidepanel/MethodChip";
import { useOutsidePress } from "../sidepanel/useOutsidePress";
import type { FolderId, TreeCallbacks } from "./treeTypes";

export interface CollectionTreeProps extends TreeCallbacks {
  item: Folder;
  depth: number;
}

// At most one menu per item: its own, or the one of a request, by position.
type OpenMenu = null | { kind: "folder" } | { kind: "request"; index: number };

const ICON = "h-3.5 w-3.5";

function listOf<T>(value: T[] | undefined): T[] {
  return Array.isArray(value) ? value : [];
}

// A folder draws again only when its own record or the callbacks change, so an
// edit of one saved request redraws its folder and that request's row alone.
export const CollectionTree = memo(function CollectionTree(props: CollectionTreeProps) {
  const { item, depth, ...callbacks } = props;
  const { onToggleFolder, onAddSubfolder, onCreateInCollection, onSaveToCollection, onRenameCollection, onDeleteCollection } =
    callbacks;
  const [menu, setMenu] = useState<OpenMenu>(null);
  const block = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setMenu(null), []);
  useOutsidePress(block, close);

  const folders = listOf(item.folders);
  const requests = listOf(item.requests);
  const open = item.isOpen === true;
  const Marker = open ? ChevronDown : ChevronRight;

  const toggleFolderMenu = (event: MouseEvent) => {
    event.stopPropagation();
    setMenu((current) => (current === null ? { kind: "folder" } : null));
  };
  const toggleRequestMenu = useCallback((index: number) => {
    setMenu((current) => (current?.kind === "request" && current.index === index ? null : { kind: "request", index }));
  }, []);
  // Each entry makes its call, then closes the menu.
  const choose = (call: () => void) => () => {
    call();
    close();
  };

  return (
    <div ref={block} data-testid="tree-item">
      <div
        className={joinClassNames(
          "group relative flex cursor-pointer items-center gap-1.5 rounded-lg py-1.5 pr-1 transition-colors hover:bg-secondary/40",
          depth > 0 && "pl-3",
        )}
        onClick={() => onToggleFolder(item.id)}
      >
        <span className="flex h-4 w-4 shrink-0 items-center justify-center text-muted-foreground">
          {folders.length > 0 || requests.length > 0 ? (
            <Marker className={ICON} aria-label={open ? "open" : "closed"} />
          ) : (
            <span className="h-1 w-1 rounded-full bg-muted-foreground/50" aria-label="empty" />
          )}
        </span>
        {open ? (
          <FolderOpen className="h-4 w-4 shrink-0 text-primary" aria-label="open folder" />
        ) : (
          <FolderIcon className="h-4 w-4 shrink-0 text-muted-foreground" aria-label="closed folder" />
        )}
        <span
          className={joinClassNames(
            "min-w-0 flex-1 truncate",
            depth === 0 ? "font-heading text-[10px] font-bold tracking-widest text-primary uppercase" : "text-xs font-bold",
          )}
        >
          {item.name}
        </span>
        <div className="relative shrink-0">
          <button
            type="button"
            title="Menu"
            className={joinClassNames(
              "rounded-md p-1 text-muted-foreground transition-opacity group-hover:opacity-100 hover:text-foreground",
              menu?.kind === "folder" ? "opacity-100" : "opacity-0",
            )}
            onClick={toggleFolderMenu}
          >
            <EllipsisVertical className={ICON} />
          </button>
          {menu?.kind === "folder" ? (
            <Menu className="right-0 w-40">
              <MenuItem icon={<FolderPlus className={ICON} />} label=" New Subfolder" onSelect={choose(() => onAddSubfolder(item.id))} />
              <MenuItem icon={<Plus className={ICON} />} label=" New Request" onSelect={choose(() => onCreateInCollection(item.id))} />
              <MenuItem icon={<Save className={ICON} />} label=" Save Current" onSelect={choose(() => onSaveToCollection(item.id))} />
              <MenuItem icon={<Pen className={ICON} />} label=" Rename" onSelect={choose(() => onRenameCollection(item.id, item.name))} />
              <MenuSeparator />
              <MenuItem
                icon={<Trash2 className={ICON} />}
                label=" Delete"
                destructive
                onSelect={choose(() => onDeleteCollection(item.id, item.name))}
              />
            </Menu>
          ) : null}
        </div>
      </div>
      {open ? (
        <div>
          {folders.map((folder, index) => (
            <CollectionTree key={index} {...callbacks} item={folder} depth={depth + 1} />
          ))}
          {requests.map((request, index) => (
            <RequestRow
              key={index}
              request={request}
              index={index}
              folderId={item.id}
              nested={depth > 0}
              menuOpen={menu?.kind === "request" && menu.index === index}
              onToggleMenu={toggleRequestMenu}
              onCloseMenu={close}
              onSelectRequest={callbacks.onSelectRequest}
              onRenameRequest={callbacks.onRenameRequest}
              onDeleteRequest={callbacks.onDeleteRequest}
              methodCasing={callbacks.methodCasing}
              getMethodClass={callbacks.getMethodClass}
            />
          ))}
        </div>
      ) : null}
    </div>
  );
});

function requestName(request: Request): string {
  return request.name ?? "";
}

interface RequestRowProps
  extends Pick<TreeCallbacks, "onSelectRequest" | "onRenameRequest" | "onDeleteRequest" | "methodCasing" | "getMethodClass"> {
  request: Request;
  index: number;
  folderId: FolderId;
  nested: boolean;
  menuOpen: boolean;
  onToggleMenu: (index: number) => void;
  onCloseMenu: () => void;
}

// Takes only records and callbacks that keep their identity, so the rows
// whose request did not change are not drawn again.
const RequestRow = memo(function RequestRow({
  request,
  index,
  folderId,
  nested,
  menuOpen,
  onToggleMenu,
  onCloseMenu,
  onSelectRequest,
  onRenameRequest,
  onDeleteRequest,
  methodCasing,
  getMethodClass,
}: RequestRowProps) {
  const onSelect = () => onSelectRequest(request);
  const onRename = () => {
    onRenameRequest(request.id, requestName(request));
    onCloseMenu();
  };
  const onDelete = () => {
    onDeleteRequest(folderId, request.id, requestName(request));
    onCloseMenu();
  };
  return (
    <div
      data-testid="request-row"
      className={joinClassNames(
        "group relative flex cursor-pointer items-center gap-2 rounded-lg py-1.5 pr-1 transition-colors hover:bg-secondary/40",
        nested ? "pl-10" : "pl-7",
      )}
      onClick={onSelect}
    >
      <div className="min-w-0 flex-1">
        <div className="truncate text-xs">{requestName(request)}</div>
        <div className="mt-0.5 flex min-w-0 items-center gap-1.5">
          <MethodChip method={request.method} methodCasing={methodCasing} getMethodClass={getMethodClass} />
          <span className="truncate font-mono text-[10px] text-muted-foreground">{request.url || "(No URL)"}</span>
        </div>
      </div>
      <div className="relative shrink-0">
        <button
          type="button"
          aria-label="Request menu"
          className={joinClassNames(
            "rounded-md p-1 text-muted-foreground transition-opacity group-hover:opacity-100 hover:text-foreground",
            menuOpen ? "opacity-100" : "opacity-0",
          )}
          onClick={(event) => {
            event.stopPropagation();
            onToggleMenu(index);
          }}
        >
          <EllipsisVertical className={ICON} />
        </button>
        {menuOpen ? (
          <Menu className="right-0 w-36">
            <MenuItem icon={<Pen className={ICON} />} label=" Rename" onSelect={onRename} />
            <MenuSeparator />
            <MenuItem icon={<Trash2 className={ICON} />} label=" Delete" destructive onSelect={onDelete} />
          </Menu>
        ) : null}
      </div>
    </div>
  );
});
