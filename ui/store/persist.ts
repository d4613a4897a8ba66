import { projectListText } from "./orderedJson";
import type { KeyValue, MethodCasing, Project } from "./records";
import { STORAGE_KEYS, writeStorage, type WriteResult } from "./storage";

// How many history entries per project a write keeps when storage is full,
// tried in this order. Collections and environments are always written whole.
export const HISTORY_FALLBACK = [25, 10, 5, 1, 0] as const;

export type ProjectsWrite =
  | { status: "saved" }
  | { status: "trimmed"; historyKept: number }
  | { status: "failed"; error: string }
  | { status: "held" }
  | { status: "skipped" };

export interface PersistOutcome {
  projects: ProjectsWrite;
  casing: WriteResult;
  sidebarWidth: WriteResult;
}

function withHistoryCut(projects: Project[], keep: number): Project[] {
  return projects.map((project) =>
    Array.isArray(project.history) && project.history.length > keep
      ? { ...project, history: project.history.slice(0, keep) }
      : project,
  );
}

// Writes the project list; when storage refuses it for lack of room, tries
// again with shorter histories so the rest of the workspace still survives a
// restart. The list in memory is never changed.
export function persistProjects(projects: Project[]): ProjectsWrite {
  const whole = writeStorage(STORAGE_KEYS.projects, projectListText(projects));
  if (whole.ok) return { status: "saved" };
  if (!whole.quota) return { status: "failed", error: whole.error };
  const longest = Math.max(0, ...projects.map((p) => (Array.isArray(p.history) ? p.history.length : 0)));
  let last: WriteResult = whole;
  for (const keep of HISTORY_FALLBACK) {
    if (keep >= longest) continue;
    last = writeStorage(STORAGE_KEYS.projects, projectListText(withHistoryCut(projects, keep)));
    if (last.ok) return { status: "trimmed", historyKept: keep };
    if (!last.quota) break;
  }
  return { status: "failed", error: "error" in last ? last.error : whole.error };
}

export interface PersistedState {
  projects: Project[];
  methodCasing: MethodCasing;
  sidebarWidth: number;
  // Set while an unreadable stored list could not be backed up: the stored
  // text must then not be overwritten.
  holdProjects?: boolean;
}

export function persistState(state: PersistedState): PersistOutcome {
  let projects: ProjectsWrite = { status: "skipped" };
  if (state.projects.length > 0) projects = state.holdProjects ? { status: "held" } : persistProjects(state.projects);
  return {
    projects,
    casing: writeStorage(STORAGE_KEYS.casing, String(state.methodCasing)),
    sidebarWidth: writeStorage(STORAGE_KEYS.sidebarWidth, String(state.sidebarWidth)),
  };
}

export function persistDefaultHeaders(headers: KeyValue[]): WriteResult {
  return writeStorage(STORAGE_KEYS.defaultHeaders, JSON.stringify(headers));
}
