import { Button } from "../shell/Button";
import { deferred } from "../shell/deferred";
import { LoadFailure } from "../shell/LoadFailure";
import type { SettingsScreenProps } from "../shell/settings/SettingsScreen";
import type { AppModel } from "./useAppModel";

// The views the home screen, the first one, does not show: the workspace
// (with the code editor and the rest of the workbench) and the settings
// screen. Their code loads once the first screen is painted.

export const DeferredWorkspace = deferred<{ model: AppModel }>(
  () => import("./Workspace").then((module) => module.Workspace),
  // The workspace's own box, empty.
  () => <div aria-hidden="true" className="flex flex-1 overflow-hidden" />,
  ({ props, reason, retry }) => (
    <LoadFailure what="The workspace" reason={reason} onRetry={retry}>
      <Button size="sm" variant="outline" onClick={() => props.model.changePage("home")}>
        Home
      </Button>
    </LoadFailure>
  ),
);

export const DeferredSettingsScreen = deferred<SettingsScreenProps>(
  () => import("../shell/settings/SettingsScreen").then((module) => module.SettingsScreen),
  // The screen's own cover of the window, empty.
  () => <div aria-hidden="true" className="fixed inset-0 z-100 bg-background" />,
  ({ props, reason, retry }) => (
    <div className="fixed inset-0 z-100 flex bg-background">
      <LoadFailure what="The settings screen" reason={reason} onRetry={retry}>
        <Button size="sm" variant="outline" onClick={props.onClose}>
          Close settings
        </Button>
      </LoadFailure>
    </div>
  ),
);

/** Loads the code of every deferred view. */
export async function loadDeferredViews(): Promise<void> {
  await Promise.all([DeferredWorkspace.load(), DeferredSettingsScreen.load()]);
}

/**
 * Runs `then` once the page has drawn its next two frames: the engine begins
 * a frame only when the one before is on the screen, so the next one is
 * shown by then. Answers a function that calls it off.
 */
export function afterNextPaint(then: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(() => {
      timer = setTimeout(then, 0);
    });
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}
