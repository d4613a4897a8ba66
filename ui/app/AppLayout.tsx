import { DragStrip } from "../shell/DragStrip";
import { HomeScreen } from "../shell/home/HomeScreen";
import { SettingsScreen } from "../shell/settings/SettingsScreen";
import { AppPrompt, ConfirmAndSaveDialogs } from "./AppDialogs";
import type { AppModel } from "./useAppModel";
import { Workspace } from "./Workspace";

// The whole window: under the drag strip either the home screen or the
// workspace, then the overlays. Later overlays lie above earlier ones of the
// same level, so the settings screen covers a confirmation or save dialog and
// a prompt lies above the settings screen.
export function AppLayout({ model }: { model: AppModel }) {
  return (
    <div className="flex h-screen w-full flex-col overflow-hidden bg-background font-body text-foreground selection:bg-primary/30 selection:text-foreground">
      <DragStrip />
      {model.showHome ? (
        <div className="flex-1 overflow-hidden">
          <HomeScreen
            projects={model.projects}
            onSelectProject={model.selectProject}
            onCreateProject={model.createProject}
            onOpenSettings={model.openSettings}
            onOpenDocs={model.openDocs}
          />
        </div>
      ) : (
        <Workspace model={model} />
      )}
      <ConfirmAndSaveDialogs model={model} />
      {model.showSettings ? (
        <SettingsScreen
          onClose={model.closeSettings}
          activeTheme={model.activeTheme}
          onApplyTheme={model.applyTheme}
          themes={model.themes}
          methodCasing={model.methodCasing}
          onMethodCasingChange={model.setMethodCasing}
          onExportWorkspace={model.exportWorkspace}
          onImportWorkspace={model.importWorkspace}
          themeMode={model.themeMode}
          onThemeModeChange={model.changeThemeMode}
          defaultHeaders={model.defaultHeaders}
          onDefaultHeadersChange={model.setDefaultHeaders}
          toast={model.toast}
          updateToast={model.updateToast}
          onImportKey={model.importMasterKey}
        />
      ) : null}
      <AppPrompt model={model} />
    </div>
  );
}
