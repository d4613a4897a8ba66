import { memo, useMemo } from "react";
import type { Folder } from "../../store/records";
import { treeLines } from "./treeLines";
import { TreeView } from "./TreeView";
import type { TreeCallbacks } from "./treeTypes";

export interface CollectionTreeProps extends TreeCallbacks {
  item: Folder;
  depth: number;
}

// Draws one folder with everything under it, only the lines near the view.
export const CollectionTree = memo(function CollectionTree(props: CollectionTreeProps) {
  const { item, depth, ...callbacks } = props;
  const lines = useMemo(() => treeLines(item, depth), [item, depth]);
  return <TreeView lines={lines} callbacks={callbacks} />;
});
