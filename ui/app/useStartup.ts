import { useEffect, useRef } from "react";
import { onWindowClose } from "../native/bridge";
import { putThemeClass, type Theme } from "../shell/themes";
import { loadStoredState } from "../store/load";
import { persistState, type PersistedState } from "../store/persist";
import type { User } from "../store/records";
import { STORAGE_KEYS, writeStorage } from "../store/storage";
import type { Settings } from "./useSettings";
import type { StorageReport } from "./useStorageReport";
import type { WorkspaceState } from "./useWorkspace";
import { writeLater, type WriteLater } from "./writeLater";

// The project list, casing and width are stored once their changes pause for
// this long, and at the latest this long after the first unstored change.
export const PERSIST_QUIET_MS = 300;
export const PERSIST_MAX_WAIT_MS = 2000;

interface Parts {
  space: WorkspaceState;
  settings: Settings;
  activeTheme: Theme;
  setUser: (user: User | null) => void;
  report: StorageReport;
}

// The start-up load after the first display, and the write-back of the
// project list, casing and width after their changes.
export function useStartup({ space, settings, activeTheme, setUser, report }: Parts) {
  const { setWorkspace, projects } = space;
  const { setSidebarWidth, setMethodCasing, methodCasing, sidebarWidth } = settings;
  // Set when a stored list that could not be read could not be kept either:
  // writing the list would then destroy the only copy.
  const holdProjects = useRef(false);
  const startTheme = useRef(activeTheme);

  useEffect(() => {
    const stored = loadStoredState();
    if (stored.sidebarWidth !== undefined) setSidebarWidth(stored.sidebarWidth);
    if (stored.methodCasing !== undefined) setMethodCasing(stored.methodCasing);
    if (stored.unreadableProjects !== undefined) {
      const backup = writeStorage(STORAGE_KEYS.projectsBackup, stored.unreadableProjects);
      holdProjects.current = !backup.ok;
      report("projects-backup", backup);
    }
    const loaded = stored.projects;
    if (loaded !== undefined) setWorkspace({ projects: loaded, activeProjectId: stored.activeProjectId ?? "" });
    if (stored.user !== undefined) setUser(stored.user);
    putThemeClass(startTheme.current);
  }, [setSidebarWidth, setMethodCasing, setWorkspace, setUser, report]);

  // Storing waits for a pause in the changes; whatever waits is stored at once
  // when the page is hidden or goes away, or when the shell closes the window.
  const pending = useRef<WriteLater<PersistedState> | null>(null);
  useEffect(() => {
    const later = writeLater<PersistedState>(
      (state) => {
        const outcome = persistState({ ...state, holdProjects: holdProjects.current });
        report("projects", outcome.projects);
        report("casing", outcome.casing);
        report("sidebar-width", outcome.sidebarWidth);
      },
      { quietMs: PERSIST_QUIET_MS, maxWaitMs: PERSIST_MAX_WAIT_MS },
    );
    pending.current = later;
    const flush = () => later.flush();
    const flushWhenHidden = () => {
      if (document.visibilityState === "hidden") later.flush();
    };
    window.addEventListener("pagehide", flush);
    document.addEventListener("visibilitychange", flushWhenHidden);
    const stopClose = onWindowClose(flush);
    return () => {
      window.removeEventListener("pagehide", flush);
      document.removeEventListener("visibilitychange", flushWhenHidden);
      stopClose();
      later.flush();
      pending.current = null;
    };
  }, [report]);

  useEffect(() => {
    pending.current?.schedule({ projects, methodCasing, sidebarWidth });
  }, [projects, methodCasing, sidebarWidth]);
}
