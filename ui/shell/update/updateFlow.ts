// The user's side of updating: the automatic check at start, the manual one
// behind "Check for Updates", and the offer notice that installs the update
// and restarts the program. Every step reports through notices.
import type { DownloadEvent, Update } from "../../native/updater";
import { openWithSystem } from "../../native/opener";
import { siteBaseUrl } from "../../store/siteBase";
import type { ToastOptions } from "../../store/toastOptions";

export interface UpdateNotices {
  toast: (options: ToastOptions) => string;
  updateToast: (id: string, patch: Partial<ToastOptions>) => void;
}

// The update binding's check and the restart binding's relaunch.
export interface UpdateBindings {
  check: () => Promise<Update | null>;
  relaunch: () => Promise<void>;
}

export interface UpdateServices {
  loadBindings: () => Promise<UpdateBindings>;
  openDownloadPage: () => Promise<void>;
}

export const DOWNLOAD_PAGE = `${siteBaseUrl}/download`;
export const FAILURE_DURATION_MS = 10_000;
const NOTES_SHOWN = 50;

// Both bindings are modules of their own, loaded on the first check and
// taken from the module cache after it.
async function loadBindings(): Promise<UpdateBindings> {
  const [updater, process] = await Promise.all([import("../../native/updater"), import("../../native/process")]);
  return { check: updater.check, relaunch: process.relaunch };
}

export const defaultUpdateServices: UpdateServices = {
  loadBindings,
  openDownloadPage: () => openWithSystem(DOWNLOAD_PAGE),
};

// The offer of the automatic check; the notes are cut by UTF-16 code units.
export function automaticOffer(update: Pick<Update, "version" | "body">): ToastOptions {
  const notes = update.body ? update.body.slice(0, NOTES_SHOWN) : "Bug fixes and improvements";
  return {
    type: "info",
    duration: 0,
    title: `Update Available: ${update.version}`,
    description: `A new version is available. Features: ${notes}...`,
  };
}

export function manualOffer(update: Pick<Update, "version">): ToastOptions {
  return {
    type: "info",
    duration: 0,
    title: `Update found: ${update.version}`,
    description: "A new version is available. Click to begin installation.",
  };
}

export const UP_TO_DATE: ToastOptions = {
  type: "success",
  title: "Up to date",
  description: "You are already on the latest version of Quorvell!",
};

export const CHECK_FAILED: ToastOptions = {
  type: "error",
  title: "Check Failed",
  description: "We couldn't reach the update server. Please check your connection.",
};

// How each flow's offer looks while it installs and when it fails.
interface InstallTexts {
  downloading: Partial<ToastOptions>;
  failed: Pick<ToastOptions, "title" | "description">;
  // The progress messages change the notice only in the automatic flow.
  progress?: (event: DownloadEvent) => Partial<ToastOptions>;
}

export const AUTOMATIC_INSTALL: InstallTexts = {
  downloading: {
    title: "Downloading Update...",
    description: "Preparing to install. The app will restart automatically.",
  },
  failed: {
    title: "Update Failed",
    description: "The auto-updater encountered an error. You can try again or download it manually.",
  },
  progress: (event) => {
    if (event.event === "Started") return { description: "Download started..." };
    if (event.event === "Progress") return { description: "Downloading assets..." };
    return { title: "Installing...", description: "Finalizing update. Restarting now." };
  },
};

export const MANUAL_INSTALL: InstallTexts = {
  downloading: {
    title: "Downloading...",
    description: "Downloading and preparing files. App will restart automatically.",
  },
  failed: {
    title: "Installation Failed",
    description: "The auto-updater failed. You can try again or visit our site to download manually.",
  },
};

// Shows the offer with its action "Install & Restart". The action works once:
// it takes itself off the notice at once, and a second press that arrives
// before the notice is drawn again does nothing.
function offer(
  notices: UpdateNotices,
  services: UpdateServices,
  bindings: UpdateBindings,
  update: Update,
  shown: ToastOptions,
  texts: InstallTexts,
): string {
  let started = false;
  let installed = false;
  const id = notices.toast({
    ...shown,
    // The service keeps the found update until the page lets it go.
    onDismiss: () => {
      if (!installed) void update.close().catch(() => {});
    },
    action: {
      label: "Install & Restart",
      onClick: () => {
        if (started) return;
        started = true;
        void install(notices, services, bindings, update, id, texts).then((done) => {
          installed = done;
        });
      },
    },
  });
  return id;
}

async function install(
  notices: UpdateNotices,
  services: UpdateServices,
  bindings: UpdateBindings,
  update: Update,
  id: string,
  texts: InstallTexts,
): Promise<boolean> {
  notices.updateToast(id, { ...texts.downloading, action: undefined });
  try {
    const progress = texts.progress;
    await (progress
      ? update.downloadAndInstall((event) => notices.updateToast(id, progress(event)))
      : update.downloadAndInstall());
    await bindings.relaunch();
    return true;
  } catch (error) {
    console.error("Update failed", error);
    notices.updateToast(id, {
      type: "error",
      ...texts.failed,
      duration: FAILURE_DURATION_MS,
      action: {
        label: "Download Manually",
        // A page that does not open is not reported.
        onClick: () => void services.openDownloadPage().catch(() => {}),
      },
    });
    return false;
  }
}

interface FoundUpdate {
  bindings: UpdateBindings;
  update: Update | null;
}

// The opening of both checks: loads the bindings and asks the feed. A step
// that fails is handed to `failed`, and there is nothing to go on with.
async function findUpdate(services: UpdateServices, failed: (error: unknown) => void): Promise<FoundUpdate | null> {
  try {
    const bindings = await services.loadBindings();
    return { bindings, update: await bindings.check() };
  } catch (error) {
    failed(error);
    return null;
  }
}

// Once at start: an update is offered, anything else reaches the console only.
export async function autoUpdateCheck(
  notices: UpdateNotices,
  services: UpdateServices = defaultUpdateServices,
): Promise<void> {
  const found = await findUpdate(services, (error) => console.error("Auto-update check failed", error));
  if (found?.update) {
    offer(notices, services, found.bindings, found.update, automaticOffer(found.update), AUTOMATIC_INSTALL);
  }
}

// Behind "Check for Updates": every outcome shows a notice. Each press runs a
// check of its own.
export async function manualUpdateCheck(
  notices: UpdateNotices,
  services: UpdateServices = defaultUpdateServices,
): Promise<void> {
  const found = await findUpdate(services, (error) => {
    console.error("Update check failed:", error);
    notices.toast(CHECK_FAILED);
  });
  if (!found) return;
  if (found.update) {
    offer(notices, services, found.bindings, found.update, manualOffer(found.update), MANUAL_INSTALL);
  } else {
    notices.toast(UP_TO_DATE);
  }
}
