import { useEffect, useRef } from "react";
import { putThemeClass, type Theme } from "../shell/themes";
import { loadStoredState } from "../store/load";
import { persistState } from "../store/persist";
import type { User } from "../store/records";
import { STORAGE_KEYS, writeStorage } from "../store/storage";
import type { Settings } from "./useSettings";
import type { StorageReport } from "./useStorageReport";
import type { WorkspaceState } from "./useWorkspace";

interface Parts {
  space: WorkspaceState;
  settings: Settings;
  activeTheme: Theme;
  setUser: (user: User | null) => void;
  report: StorageReport;
}

// The start-up load after the first display, and the write-back of the
// project list, casing and width after every change of them.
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

  useEffect(() => {
    const outcome = persistState({ projects, methodCasing, sidebarWidth, holdProjects: holdProjects.current });
    report("projects", outcome.projects);
    report("casing", outcome.casing);
    report("sidebar-width", outcome.sidebarWidth);
  }, [projects, methodCasing, sidebarWidth, report]);
}
