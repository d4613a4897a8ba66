import { useEffect } from "react";
import { Button } from "../shell/Button";
import { DragStrip } from "../shell/DragStrip";
import { HomeScreen } from "../shell/home/HomeScreen";
import { ViewBoundary } from "../shell/ViewBoundary";
import { AppPrompt, ConfirmAndSaveDialogs } from "./AppDialogs";
import { afterNextPaint, DeferredSettingsScreen, DeferredWorkspace, loadDeferredViews } from "./deferredViews";
import type { AppModel } from "./useAppModel";

const Workspace = DeferredWorkspace.View;
const SettingsScreen = DeferredSettingsScreen.View;

// What the first screen does not show loads once it is on the screen.
function useDeferredViewsAfterFirstPaint() {
  useEffect(
    () =>
      afterNextPaint(() => {
        loadDeferredViews().catch((reason: unknown) => console.error("The page's views could not be loaded:", reason));
      }),
    [],
  );
}

// The whole window: under the drag strip either the home screen or the
// workspace, then the overlays. Later overlays lie above earlier ones of the
// same level, so the settings screen covers a confirmation or save dialog and
// a prompt lies above the settings screen.
export function AppLayout({ model }: { model: AppModel }) {
  useDeferredViewsAfterFirstPaint();
  return (
    <div className="flex h-screen w-full flex-col overflow-hidden bg-background font-body text-foreground selection:bg-primary/30 selection:text-foreground">
      <DragStrip />
      <ViewBoundary
        what={model.showHome ? "The home screen" : "The workspace"}
        resetKey={model.showHome}
        ways={() =>
          model.showHome ? null : (
            <Button size="sm" variant="outline" onClick={() => model.changePage("home")}>
              Home
            </Button>
          )
        }
      >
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
      </ViewBoundary>
      <ConfirmAndSaveDialogs model={model} />
      <ViewBoundary
        what="The settings screen"
        resetKey={model.showSettings}
        className="fixed inset-0 z-100 flex bg-background"
        ways={() => (
          <Button size="sm" variant="outline" onClick={model.closeSettings}>
            Close settings
          </Button>
        )}
      >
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
      </ViewBoundary>
      <AppPrompt model={model} />
    </div>
  );
}
