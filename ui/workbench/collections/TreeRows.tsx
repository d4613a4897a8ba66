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
import { memo, type MouseEvent } from "react";
import type { Request } from "../../store/records";
import { joinClassNames } from "../../shell/classNames";
import { Menu, MenuItem, MenuSeparator } from "../../shell/Menu";
import { MethodChip } from "../../shell/MethodChip";
import type { FolderId, TreeCallbacks } from "./treeTypes";

const ICON = "h-3.5 w-3.5";

// Each row has the fixed height of its kind in LINE_HEIGHT (36, 47 and 27
// pixels), the height its content takes anyway: the tree draws only the rows
// in view and leaves blank the height of the others.

type FolderCalls = Pick<
  TreeCallbacks,
  | "onToggleFolder"
  | "onAddSubfolder"
  | "onCreateInCollection"
  | "onSaveToCollection"
  | "onRenameCollection"
  | "onDeleteCollection"
>;

export interface FolderRowProps extends FolderCalls {
  id: FolderId;
  name: string;
  path: string;
  depth: number;
  open: boolean;
  hasContent: boolean;
  // Off at the deepest level, where a folder takes no subfolder.
  canAddSubfolder: boolean;
  menuOpen: boolean;
  onToggleMenu: (path: string) => void;
  onCloseMenu: (path: string) => void;
}

// Takes the folder's own fields rather than its record, so a change deeper
// in the folder does not draw its row again.
export const FolderRow = memo(function FolderRow(props: FolderRowProps) {
  const { id, name, path, depth, open, hasContent, canAddSubfolder, menuOpen, onToggleMenu, onCloseMenu } = props;
  const Marker = open ? ChevronDown : ChevronRight;
  const toggleMenu = (event: MouseEvent) => {
    event.stopPropagation();
    onToggleMenu(path);
  };
  // Each entry makes its call, then closes the menu.
  const choose = (call: () => void) => () => {
    call();
    onCloseMenu(path);
  };
  return (
    <div data-testid="tree-item" data-tree-path={path} className="h-9">
      <div
        className={joinClassNames(
          "group relative flex cursor-pointer items-center gap-1.5 rounded-lg py-1.5 pr-1 transition-colors hover:bg-secondary/40",
          depth > 0 && "pl-3",
        )}
        onClick={() => props.onToggleFolder(id)}
      >
        <span className="flex h-4 w-4 shrink-0 items-center justify-center text-muted-foreground">
          {hasContent ? (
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
            depth === 0
              ? "font-heading text-[10px] font-bold tracking-widest text-primary uppercase"
              : "text-xs font-bold",
          )}
        >
          {name}
        </span>
        <div className="relative shrink-0">
          <button
            type="button"
            title="Menu"
            className={joinClassNames(
              "rounded-md p-1 text-muted-foreground transition-opacity group-hover:opacity-100 hover:text-foreground",
              menuOpen ? "opacity-100" : "opacity-0",
            )}
            onClick={toggleMenu}
          >
            <EllipsisVertical className={ICON} />
          </button>
          {menuOpen ? (
            <Menu className="right-0 w-40">
              {canAddSubfolder ? (
                <MenuItem
                  icon={<FolderPlus className={ICON} />}
                  label=" New Subfolder"
                  onSelect={choose(() => props.onAddSubfolder(id))}
                />
              ) : null}
              <MenuItem
                icon={<Plus className={ICON} />}
                label=" New Request"
                onSelect={choose(() => props.onCreateInCollection(id))}
              />
              <MenuItem
                icon={<Save className={ICON} />}
                label=" Save Current"
                onSelect={choose(() => props.onSaveToCollection(id))}
              />
              <MenuItem
                icon={<Pen className={ICON} />}
                label=" Rename"
                onSelect={choose(() => props.onRenameCollection(id, name))}
              />
              <MenuSeparator />
              <MenuItem
                icon={<Trash2 className={ICON} />}
                label=" Delete"
                destructive
                onSelect={choose(() => props.onDeleteCollection(id, name))}
              />
            </Menu>
          ) : null}
        </div>
      </div>
    </div>
  );
});

// Stands where the folders below the deepest level would be drawn.
export function DeeperNote({ path, count }: { path: string; count: number }) {
  return (
    <div data-tree-path={path} className="h-[27px] py-1.5 pr-1 pl-7 text-[10px] text-muted-foreground italic">
      {count === 1 ? "1 folder" : `${count} folders`} nested too deep to show
    </div>
  );
}

function requestName(request: Request): string {
  return request.name ?? "";
}

export interface RequestRowProps extends Pick<
  TreeCallbacks,
  "onSelectRequest" | "onRenameRequest" | "onDeleteRequest" | "methodCasing" | "getMethodClass"
> {
  request: Request;
  index: number;
  folderId: FolderId;
  // The path of the request's folder.
  path: string;
  nested: boolean;
  menuOpen: boolean;
  onToggleMenu: (path: string, index: number) => void;
  onCloseMenu: (path: string) => void;
}

// Takes only records and callbacks that keep their identity, so the rows
// whose request did not change are not drawn again.
export const RequestRow = memo(function RequestRow({
  request,
  index,
  folderId,
  path,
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
    onCloseMenu(path);
  };
  const onDelete = () => {
    onDeleteRequest(folderId, request.id, requestName(request));
    onCloseMenu(path);
  };
  return (
    <div
      data-testid="request-row"
      data-tree-path={path}
      className={joinClassNames(
        "group relative flex h-[47px] cursor-pointer items-center gap-2 rounded-lg py-1.5 pr-1 transition-colors hover:bg-secondary/40",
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
            onToggleMenu(path, index);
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
