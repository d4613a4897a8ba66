import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { onWindowClose } from "../native/bridge";
import { putThemeClass, type Theme } from "../shell/themes";
import { loadStoredState } from "../store/load";
import { isStoredList, persistState, prepareProjectsWrite, projectListRoom } from "../store/persist";
import type { Project, User } from "../store/records";
import type { StorageReport } from "../store/storageReport";
import { hasBackupCopy, keepUnreadableList, moveBackupToFile } from "./keepUnreadable";
import { listSizeMeasurer } from "./listSizeWorker";
import { ProjectListWriter, type ListWriterParts } from "./projectListWriter";
import type { Settings } from "./useSettings";
import type { WorkspaceState } from "./useWorkspace";
import { afterNextFrame, realTimers } from "../shell/frames";

// How long each step of preparing the first write may take.
const PREPARE_STEP_MS = 4;

// Prepares the write of a list a few milliseconds after each frame, until it
// is done or `stop` says the write came first.
function prepareWrite(projects: Project[], stop: () => boolean) {
  const steps = prepareProjectsWrite(projects);
  const step = () => {
    if (stop()) return;
    const until = performance.now() + PREPARE_STEP_MS;
    while (performance.now() < until) if (steps.next().done) return;
    afterNextFrame(step);
  };
  afterNextFrame(step);
}

function pageParts(report: StorageReport): ListWriterParts {
  return {
    timers: realTimers,
    // A write forced while the changes go on, as they do while a user types,
    // runs right after a keystroke's frame: the write (tens of milliseconds
    // for a large list) fills the pause before the next key instead of
    // holding it up.
    betweenFrames: afterNextFrame,
    persist: persistState,
    isStoredList,
    listRoom: projectListRoom,
    sizes: listSizeMeasurer(),
    hasBackupCopy,
    moveBackupToFile: () => moveBackupToFile(),
    prepareWrite,
    report,
  };
}

// What waits is stored at once when the page is hidden or goes away, or when
// the shell closes the window. Answers what stops listening.
function closeWithPage(writer: ProjectListWriter): () => void {
  const close = () => writer.close();
  const closeWhenHidden = () => {
    if (document.visibilityState === "hidden") close();
  };
  window.addEventListener("pagehide", close);
  document.addEventListener("visibilitychange", closeWhenHidden);
  const stopClose = onWindowClose(close);
  return () => {
    window.removeEventListener("pagehide", close);
    document.removeEventListener("visibilitychange", closeWhenHidden);
    stopClose();
  };
}

interface StartupInputs {
  space: WorkspaceState;
  settings: Settings;
  activeTheme: Theme;
  setUser: (user: User | null) => void;
  report: StorageReport;
}

// The start-up load, and the write-back of the project list, casing and width
// after their changes.
export function useStartup({ space, settings, activeTheme, setUser, report }: StartupInputs) {
  const { setWorkspace, projects } = space;
  const { setSidebarWidth, setMethodCasing, methodCasing, sidebarWidth } = settings;
  const [startTheme] = useState(activeTheme);
  const writer = useRef<ProjectListWriter | null>(null);

  // Before the first frame is painted: what the load sets is drawn in that
  // frame, so the home screen shows the stored projects at once instead of an
  // empty list one frame earlier. The writer starts from what the load read.
  useLayoutEffect(() => {
    const stored = loadStoredState();
    if (stored.sidebarWidth !== undefined) setSidebarWidth(stored.sidebarWidth);
    if (stored.methodCasing !== undefined) setMethodCasing(stored.methodCasing);
    const keeping = stored.unreadableProjects === undefined ? undefined : keepUnreadableList(stored.unreadableProjects);
    const listWriter = new ProjectListWriter(pageParts(report), { projects: stored.projects, keeping });
    const loaded = stored.projects;
    if (loaded !== undefined) setWorkspace({ projects: loaded, activeProjectId: stored.activeProjectId ?? "" });
    if (stored.user !== undefined) setUser(stored.user);
    putThemeClass(startTheme);
    writer.current = listWriter;
    const stopListening = closeWithPage(listWriter);
    return () => {
      stopListening();
      writer.current = null;
      listWriter.dispose();
    };
  }, [setSidebarWidth, setMethodCasing, setWorkspace, setUser, report, startTheme]);

  useEffect(() => {
    writer.current?.changed({ projects, methodCasing, sidebarWidth });
  }, [projects, methodCasing, sidebarWidth]);
}
