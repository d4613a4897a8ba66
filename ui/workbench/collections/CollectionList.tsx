import { Plus } from "lucide-react";
import { memo, type KeyboardEvent } from "react";
import type { Folder } from "../../store/records";
import { Button } from "../../shell/Button";
import { CollectionTree } from "./CollectionTree";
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

// The trees take only their own properties. The side panel hands this list
// all of its own, and the others change often (the project list with every
// keystroke in a saved request): passing them on would draw every tree again.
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

// The trees go in groups of this many, each drawn again only when one of its
// collections changed: a keystroke in a saved request replaces one
// collection, and handing every tree its properties again grew with the
// workspace.
const GROUP = 16;

interface TreeGroupProps {
  items: Folder[];
  start: number;
  tree: TreeCallbacks;
}

function sameGroup(a: TreeGroupProps, b: TreeGroupProps): boolean {
  if (a.start !== b.start || a.items.length !== b.items.length) return false;
  if (a.items.some((item, index) => item !== b.items[index])) return false;
  return (Object.keys(a.tree) as (keyof TreeCallbacks)[]).every((name) => a.tree[name] === b.tree[name]);
}

// Keyed by their place in the whole list, as the trees were before groups.
const TreeGroup = memo(function TreeGroup({ items, start, tree }: TreeGroupProps) {
  return items.map((collection, index) => <CollectionTree key={start + index} {...tree} item={collection} depth={0} />);
}, sameGroup);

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
      {Array.from({ length: Math.ceil(collections.length / GROUP) }, (_, group) => (
        <TreeGroup
          key={group}
          items={collections.slice(group * GROUP, (group + 1) * GROUP)}
          start={group * GROUP}
          tree={tree}
        />
      ))}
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
