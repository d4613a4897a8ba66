import { projectListText } from "./orderedJson";
import type { HistoryEntry, KeyValue, MethodCasing, Project } from "./records";
import { STORAGE_KEYS, storedLengthExcept, writeStorage, type WriteResult } from "./storage";

// How many history entries per project a write keeps when storage is full,
// tried in this order. Collections and environments are always written whole.
export const HISTORY_FALLBACK = [25, 10, 5, 1, 0] as const;

// What local storage holds per origin in this engine, keys and values
// together: a byte for each character of a text that has none past U+00FF,
// two otherwise. A text of N characters therefore takes at least N bytes.
export const STORAGE_QUOTA_BYTES = 5 * 1024 * 1024;

export type ProjectsWrite =
  | { status: "saved" }
  // `historyKept` is null when only the entries too large on their own
  // (`leftOut` of them) were left out.
  | { status: "trimmed"; historyKept: number | null; leftOut: number }
  // `full` when the list did not fit in local storage.
  | { status: "failed"; error: string; full: boolean }
  // Not written while a copy of an unreadable stored list is being made.
  | { status: "held" }
  | { status: "skipped" };

export interface PersistOutcome {
  projects: ProjectsWrite;
  casing: WriteResult;
  sidebarWidth: WriteResult;
}

// The fewest characters the JSON text of `value` takes: the lengths of its
// texts. Counting stops once past `enough`; an object met again is not
// counted again, so a value that holds itself cannot keep it going.
function textLengthAtLeast(value: unknown, enough: number): number {
  let total = 0;
  const todo: unknown[] = [value];
  const seen = new Set<object>();
  while (todo.length > 0 && total <= enough) {
    const next = todo.pop();
    if (typeof next === "string") total += next.length;
    if (typeof next !== "object" || next === null || seen.has(next)) continue;
    seen.add(next);
    if (next instanceof Map) todo.push(...next.values());
    else if (Array.isArray(next)) todo.push(...next);
    else todo.push(...Object.values(next));
  }
  return total;
}

function describe(error: unknown): string {
  if (error instanceof Error) return error.message || error.name;
  return String(error);
}

function withHistory(projects: Project[], history: (project: Project) => HistoryEntry[] | undefined): Project[] {
  return projects.map((project) => {
    const kept = history(project);
    return kept === undefined ? project : { ...project, history: kept };
  });
}

// Writes the project list. Storage refuses a list past its quota, so history
// entries that cannot fit even alone are left out before the text is made (a
// large answer would otherwise give a text many times the quota), and when
// the list still does not fit it is tried again with shorter histories,
// starting with the first cut that could fit at all. The rest of the
// workspace survives a restart; the list in memory is never changed.
export function persistProjects(projects: Project[]): ProjectsWrite {
  const budget = STORAGE_QUOTA_BYTES - STORAGE_KEYS.projects.length - storedLengthExcept(STORAGE_KEYS.projects);
  let leftOut = 0;
  const fitting = new Map<Project, { entries: HistoryEntry[]; sizes: number[] }>();
  for (const project of projects) {
    if (!Array.isArray(project.history)) continue;
    const entries: HistoryEntry[] = [];
    const sizes: number[] = [];
    for (const entry of project.history) {
      const size = textLengthAtLeast(entry, budget);
      if (size > budget) {
        leftOut++;
        continue;
      }
      entries.push(entry);
      sizes.push(size);
    }
    fitting.set(project, { entries, sizes });
  }
  const longest = Math.max(0, ...[...fitting.values()].map((kept) => kept.entries.length));
  const atLeast = (keep: number) => {
    let total = 0;
    for (const { sizes } of fitting.values()) for (let i = 0; i < Math.min(keep, sizes.length); i++) total += sizes[i];
    return total;
  };

  let last: WriteResult | undefined;
  for (const keep of [longest, ...HISTORY_FALLBACK.filter((count) => count < longest)]) {
    // The last cut is always tried: collections and environments alone may fit.
    if (keep > 0 && atLeast(keep) > budget) continue;
    const cut = withHistory(projects, (project) => {
      const kept = fitting.get(project);
      if (kept === undefined) return undefined;
      return kept.entries.length === project.history.length && keep >= kept.entries.length
        ? undefined
        : kept.entries.slice(0, keep);
    });
    last = writeStorage(STORAGE_KEYS.projects, projectListText(cut));
    if (last.ok) {
      if (keep === longest) return leftOut === 0 ? { status: "saved" } : { status: "trimmed", historyKept: null, leftOut };
      return { status: "trimmed", historyKept: keep, leftOut };
    }
    if (!last.quota) break;
  }
  if (last && !last.ok) return { status: "failed", error: last.error, full: last.quota };
  return { status: "failed", error: "the list is larger than local storage", full: true };
}

export interface PersistedState {
  projects: Project[];
  methodCasing: MethodCasing;
  sidebarWidth: number;
  // Set while a copy of an unreadable stored list is being made: the stored
  // text must not be overwritten before it is kept.
  holdProjects?: boolean;
}

export function persistState(state: PersistedState): PersistOutcome {
  let projects: ProjectsWrite = { status: "skipped" };
  try {
    if (state.projects.length > 0) projects = state.holdProjects ? { status: "held" } : persistProjects(state.projects);
  } catch (error) {
    // Making the text can throw on a value JSON has no form for; the stored
    // list and the one in memory both stay as they are.
    projects = { status: "failed", error: describe(error), full: false };
  }
  return {
    projects,
    casing: writeStorage(STORAGE_KEYS.casing, String(state.methodCasing)),
    sidebarWidth: writeStorage(STORAGE_KEYS.sidebarWidth, String(state.sidebarWidth)),
  };
}

export function persistDefaultHeaders(headers: KeyValue[]): WriteResult {
  return writeStorage(STORAGE_KEYS.defaultHeaders, JSON.stringify(headers));
}
