import { memo, type ReactNode } from "react";
import type { Folder } from "../../store/records";
import { CollectionList } from "../collections/CollectionList";
import type { TreeCallbacks } from "../collections/treeTypes";
import { EnvironmentEditor, type EnvironmentEditorProps } from "../environments/EnvironmentEditor";
import { HistoryList, type HistoryListProps } from "./HistoryList";
import { ProjectList, type ProjectListProps } from "./ProjectList";
import { ViewBoundary } from "../../shell/ViewBoundary";
import { SidePanelHeader } from "./SidePanelHeader";
import { ThemeList, type ThemeListProps } from "./ThemeList";

// The pages take most properties under the panel's own names; the history and
// collection pages rename a few, as listed in PageContent.
type CollectionProps = Omit<TreeCallbacks, "onSelectRequest" | "onDeleteRequest"> & {
  collections: Folder[];
  isCreatingCollection: boolean;
  newCollectionName: string;
  onNewCollectionNameChange: (name: string) => void;
  onStartCreateCollection: () => void;
  onCancelCreateCollection: () => void;
  onConfirmCreateCollection: () => void;
  onSelectCollectionRequest: TreeCallbacks["onSelectRequest"];
  onDeleteCollectionRequest: TreeCallbacks["onDeleteRequest"];
  onExportCollections: () => void;
  onImportCollections: () => void;
};

export type SidePanelProps = ProjectListProps &
  EnvironmentEditorProps &
  ThemeListProps &
  CollectionProps & {
    sidebarOpen: string | null;
    onClose: () => void;
    width: number;
    onCreateProject: () => void;
    history: HistoryListProps["history"];
    onSelectHistory: HistoryListProps["onSelect"];
    onRemoveHistory: HistoryListProps["onRemove"];
  };

function PageContent(props: SidePanelProps): ReactNode {
  switch (props.sidebarOpen) {
    case "projects":
      return <ProjectList {...props} />;
    case "history":
      return <HistoryList {...props} onSelect={props.onSelectHistory} onRemove={props.onRemoveHistory} />;
    case "collections":
      return (
        <CollectionList
          {...props}
          isCreating={props.isCreatingCollection}
          newName={props.newCollectionName}
          onNewNameChange={props.onNewCollectionNameChange}
          onStartCreate={props.onStartCreateCollection}
          onCancelCreate={props.onCancelCreateCollection}
          onConfirmCreate={props.onConfirmCreateCollection}
          onSelectRequest={props.onSelectCollectionRequest}
          onDeleteRequest={props.onDeleteCollectionRequest}
        />
      );
    case "environments":
      return <EnvironmentEditor {...props} />;
    case "themes":
      return <ThemeList {...props} />;
    default:
      return null;
  }
}

// The column between the activity bar and the main area. The element stays
// the same while the page changes, so only opening the panel slides it in.
// Typing in the request bar hands it the same records, so it is not drawn
// again for every keystroke.
export const SidePanel = memo(function SidePanel(props: SidePanelProps) {
  const { sidebarOpen, width } = props;
  if (sidebarOpen === null) return null;
  return (
    <aside
      data-testid="side-panel"
      className="flex h-full shrink-0 grow-0 flex-col overflow-hidden border-r border-border/50 bg-card/30 animate-panel-in"
      style={{ width: `${width}px`, minWidth: `${width}px`, maxWidth: `${width}px` }}
    >
      <SidePanelHeader
        page={sidebarOpen}
        onClose={props.onClose}
        onCreateProject={props.onCreateProject}
        onStartCreateCollection={props.onStartCreateCollection}
        onImportCollections={props.onImportCollections}
        onExportCollections={props.onExportCollections}
        onCreateEnv={props.onCreateEnv}
      />
      <div data-scroll-area className="min-h-0 flex-1 overflow-y-auto p-4">
        <ViewBoundary what="This page" resetKey={sidebarOpen}>
          <PageContent {...props} />
        </ViewBoundary>
      </div>
    </aside>
  );
});
