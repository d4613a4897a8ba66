import { Plus } from "lucide-react";
import { useMemo, type KeyboardEvent } from "react";
import type { Folder } from "../../store/records";
import { Button } from "../../shell/Button";
import { listLines } from "./treeLines";
import { TreeView } from "./TreeView";
import type { TreeCallbacks } from "./treeTypes";

export interface CollectionListProps extends TreeCallbacks {
  collections: Folder[];
  isCreating: boolean;
  newName: string;
  onNewNameChange: (name: string) => void;
  onStartCreate: () => void;
  onCancelCreate: () => void;
  onConfirmCreate: () => void;
}

// The tree takes only its own properties. The side panel hands this list
// all of its own, and the others change often (the project list with every
// keystroke in a saved request): passing them on would draw the tree again.
function treeCallbacks(props: TreeCallbacks): TreeCallbacks {
  return {
    onToggleFolder: props.onToggleFolder,
    onAddSubfolder: props.onAddSubfolder,
    onCreateInCollection: props.onCreateInCollection,
    onSaveToCollection: props.onSaveToCollection,
    onRenameCollection: props.onRenameCollection,
    onDeleteCollection: props.onDeleteCollection,
    onSelectRequest: props.onSelectRequest,
    onRenameRequest: props.onRenameRequest,
    onDeleteRequest: props.onDeleteRequest,
    methodCasing: props.methodCasing,
    getMethodClass: props.getMethodClass,
  };
}

export function CollectionList({
  collections,
  isCreating,
  newName,
  onNewNameChange,
  onStartCreate,
  onCancelCreate,
  onConfirmCreate,
  ...others
}: CollectionListProps) {
  const tree = treeCallbacks(others);
  // Every collection's lines in one run, of which only those in view are
  // drawn: past the walk that lists them, opening the panel costs the same
  // at any length of the list.
  const lines = useMemo(() => listLines(collections), [collections]);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      // A name of blanks counts as a name; only the empty text is ignored.
      if (newName !== "") onConfirmCreate();
    } else if (event.key === "Escape") {
      onCancelCreate();
    }
  };

  return (
    <div className="flex flex-col gap-1">
      {collections.length === 0 && !isCreating ? (
        <div className="flex flex-col items-center gap-3 py-8">
          <p className="text-center text-xs text-muted-foreground/60 italic">Create your first collection</p>
          <button
            type="button"
            className="flex items-center gap-1 rounded-lg border border-dashed border-border px-3 py-1.5 text-xs text-muted-foreground transition-colors hover:border-primary hover:text-primary"
            onClick={onStartCreate}
          >
            <Plus className="h-3 w-3" /> New Collection
          </button>
        </div>
      ) : null}
      {collections.length > 0 ? <TreeView lines={lines} callbacks={tree} /> : null}
      {isCreating ? (
        <div className="mt-2 flex flex-col gap-2 rounded-xl border border-border/50 bg-secondary/30 p-3 animate-slide-in">
          <input
            autoFocus
            type="text"
            value={newName}
            placeholder="Collection Name..."
            className="w-full rounded-lg border border-border/50 bg-background px-3 py-1.5 text-sm outline-none focus:border-primary"
            onChange={(event) => onNewNameChange(event.target.value)}
            onKeyDown={onKeyDown}
          />
          <div className="flex gap-2">
            <Button size="sm" className="flex-1" onClick={onConfirmCreate}>
              Create
            </Button>
            <Button size="sm" variant="ghost" className="flex-1" onClick={onCancelCreate}>
              Cancel
            </Button>
          </div>
        </div>
      ) : null}
    </div>
  );
}
