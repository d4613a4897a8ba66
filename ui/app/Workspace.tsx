import { ActivityBar } from "../workbench/nav/ActivityBar";
import { getMethodClass } from "../workbench/editor/methods";
import { RequestBar } from "../workbench/editor/RequestBar";
import { RequestResponsePanel } from "../workbench/editor/RequestResponsePanel";
import { ResizeHandle } from "../workbench/sidepanel/ResizeHandle";
import { SidePanel } from "../workbench/sidepanel/SidePanel";
import { StatusBar } from "../workbench/status/StatusBar";
import { AccountPage } from "../account/AccountPage";
import { ViewBoundary } from "../shell/ViewBoundary";
import type { AppModel } from "./useAppModel";

// The request workspace: request bar, request and response panel, status bar.
// It is taken down while the account page shows, so the response pane's own
// state (its height) starts afresh each time it comes back.
function RequestWorkspace({ model }: { model: AppModel }) {
  const shownProjectId = model.activeProject?.id ?? "";
  return (
    <>
      <ViewBoundary
        what="The request bar"
        resetKey={model.request}
        className="flex shrink-0 flex-col border-b border-border/50"
      >
        <RequestBar
          projects={model.projects}
          activeProjectId={shownProjectId}
          onSelectProject={model.selectProject}
          onCreateProject={model.createProject}
          onDeleteProject={model.deleteProject}
          activeEnv={model.activeEnv}
          setActiveEnv={model.setActiveEnv}
          environments={model.environments}
          request={model.request}
          setRequest={model.setRequest}
          handleSend={model.handleSend}
          loading={model.loading}
          methodCasing={model.methodCasing}
          onImportCurl={model.onImportCurl}
        />
      </ViewBoundary>
      <RequestResponsePanel
        request={model.request}
        setRequest={model.setRequest}
        response={model.response}
        setResponse={model.setResponse}
        activeTab={model.activeTab}
        setActiveTab={model.setActiveTab}
        activeResponseTab={model.activeResponseTab}
        setActiveResponseTab={model.setActiveResponseTab}
        updateKeyValuePair={model.updateKeyValuePair}
        addKeyValuePair={model.addKeyValuePair}
        removeKeyValuePair={model.removeKeyValuePair}
      />
      <ViewBoundary what="The status bar" resetKey={model.response} className="flex shrink-0 flex-col">
        <StatusBar
          activeEnv={model.activeEnv}
          response={model.response}
          loading={model.loading}
          lastSynced={model.lastSynced}
          syncing={model.syncing}
          user={model.user}
        />
      </ViewBoundary>
    </>
  );
}

// Activity bar, side panel with its resize handle, and the main area.
export function Workspace({ model }: { model: AppModel }) {
  const { activePage } = model;
  const sidePage = activePage === "user" ? null : activePage;
  return (
    <div className="flex flex-1 overflow-hidden">
      <ActivityBar activePage={activePage} onPageChange={model.changePage} user={model.user} />
      <SidePanel
        sidebarOpen={sidePage}
        onClose={model.closeSidePanel}
        width={model.sidebarWidth}
        projects={model.projects}
        activeProjectId={model.activeProject?.id ?? ""}
        onSelectProject={model.setActiveProjectId}
        onCreateProject={model.createProject}
        onDeleteProject={model.deleteProject}
        onRenameProject={model.renameProject}
        onDuplicateProject={model.duplicateProject}
        history={model.history}
        // Picking records which project the request came from, so its edits
        // are written back there and nowhere else.
        onSelectHistory={model.selectRequest}
        onRemoveHistory={model.removeHistoryEntry}
        collections={model.collections}
        isCreatingCollection={model.isCreatingCollection}
        newCollectionName={model.newCollectionName}
        onNewCollectionNameChange={model.setNewCollectionName}
        onStartCreateCollection={model.startCreateCollection}
        onCancelCreateCollection={model.cancelCreateCollection}
        onConfirmCreateCollection={model.confirmCreateCollection}
        onSaveToCollection={model.openSaveDialog}
        onCreateInCollection={model.createInCollection}
        onDeleteCollection={model.deleteCollection}
        onRenameCollection={model.renameCollection}
        onRenameRequest={model.renameRequest}
        onSelectCollectionRequest={model.selectRequest}
        onDeleteCollectionRequest={model.deleteCollectionRequest}
        onToggleFolder={model.toggleFolder}
        onAddSubfolder={model.addSubfolder}
        onExportCollections={model.exportCollections}
        onImportCollections={model.importCollections}
        themes={model.themes}
        activeThemeName={model.activeTheme.name}
        onApplyTheme={model.applyTheme}
        methodCasing={model.methodCasing}
        getMethodClass={getMethodClass}
        environments={model.environments}
        activeEnv={model.activeEnv}
        onSelectEnv={model.setActiveEnv}
        onCreateEnv={model.createEnvironment}
        onDeleteEnv={model.deleteEnvironment}
        onUpdateVariable={model.updateVariable}
        onDeleteVariable={model.deleteVariable}
        onAddVariable={model.addVariable}
        onSetEnvironment={model.setEnvironment}
      />
      {sidePage !== null ? <ResizeHandle isResizing={model.isResizing} startResize={model.startResize} /> : null}
      <main className="relative flex min-w-0 flex-1 flex-col overflow-hidden bg-background">
        {activePage === "user" ? (
          <ViewBoundary what="The account page">
            <AccountPage user={model.user} onLogin={model.login} onLogout={model.logout} />
          </ViewBoundary>
        ) : (
          <RequestWorkspace model={model} />
        )}
      </main>
    </div>
  );
}
