import { errorText } from "./errorText";
import { RecordCache } from "./frozenRecords";
import { largestParts, type Part } from "./largestParts";
import { LongText } from "./longText";
import { projectListSize, projectListText, recordSize } from "./orderedJson";
import type { HistoryEntry, KeyValue, MethodCasing, Project } from "./records";
import { readStorage, STORAGE_KEYS, storedBytes, storedBytesExcept, writeStorage, type WriteResult } from "./storage";

// What local storage holds per origin in this engine, keys and values
// together, counted as `storedBytes` counts. A text of N characters
// therefore takes at least N bytes.
export const STORAGE_QUOTA_BYTES = 5 * 1024 * 1024;

export type ProjectsWrite =
  | { status: "saved" }
  // Saved with `notStored` history entries left out: the oldest ones past
  // the newest `historyKept` of each project, and any too large on their
  // own. `historyKept` is null when only the latter were left out.
  // `largerThanStorage` of them would not fit even in an empty storage.
  | { status: "trimmed"; historyKept: number | null; notStored: number; largerThanStorage: number }
  // `full` when the list did not fit in local storage; then `largest` names
  // its largest parts, for the user to know what to remove.
  | { status: "failed"; error: string; full: boolean; largest?: Part[] }
  // Not written while a copy of an unreadable stored list is being made.
  | { status: "held" }
  // Not tried: an earlier write found storage full and the next try waits.
  | { status: "waiting" }
  | { status: "skipped" };

export interface PersistOutcome {
  projects: ProjectsWrite;
  casing: WriteResult;
  sidebarWidth: WriteResult;
}

// The fewest characters the JSON text of `value` takes: its texts with their
// quotes, and the names of object members that are written. A long text is
// counted by its length, never joined or unpacked. Counting stops once past
// `enough`; an object met again is not counted again, so a value that holds
// itself cannot keep it going.
function textLengthAtLeast(value: unknown, enough: number): number {
  let total = 0;
  const todo: unknown[] = [value];
  const seen = new Set<object>();
  while (todo.length > 0 && total <= enough) {
    const next = todo.pop();
    if (typeof next === "string" || next instanceof LongText) total += next.length + 2;
    if (typeof next !== "object" || next === null || next instanceof LongText || seen.has(next)) continue;
    seen.add(next);
    if (next instanceof Map) todo.push(...next.values());
    else if (Array.isArray(next)) todo.push(...next);
    else {
      for (const name of Object.keys(next)) {
        const member = (next as Record<string, unknown>)[name];
        // JSON leaves these members out.
        if (member === undefined || typeof member === "function" || typeof member === "symbol") continue;
        total += name.length + 3;
        todo.push(member);
      }
    }
  }
  return total;
}

// The same, kept by the record for records walked whole: a record never
// changes in place, so a list stored after one edit walks only the records
// the edit replaced. A record counted apart from the others may count an
// object they share twice, as the text writes it.
const walkedWhole = new RecordCache<object, number>();
function recordLengthAtLeast(record: unknown, enough: number): number {
  if (typeof record !== "object" || record === null) return textLengthAtLeast(record, enough);
  const known = walkedWhole.get(record);
  if (known !== undefined) return known;
  const length = textLengthAtLeast(record, enough);
  if (length <= enough) walkedWhole.set(record, length);
  return length;
}

// textLengthAtLeast of the list without its history, collection by collection.
function listLengthAtLeast(projects: readonly Project[], enough: number): number {
  let total = 0;
  for (const project of projects) {
    if (total > enough) break;
    total += textLengthAtLeast({ ...project, collections: [], history: [], environments: undefined }, enough - total);
    total += recordLengthAtLeast(project.environments, enough - total);
    for (const folder of Array.isArray(project.collections) ? project.collections : []) {
      if (total > enough) break;
      total += recordLengthAtLeast(folder, enough - total);
    }
  }
  return total;
}

// Walks ahead, one record at each step, the records whose lengths a write of
// `projects` measures and keeps, so that the first write after a load need
// not walk them all at once: near the storage wall that walk takes most of a
// hundred milliseconds. No text is made.
export function* prepareProjectsWrite(projects: readonly Project[]): Generator<void, void, void> {
  for (const project of projects) {
    recordLengthAtLeast(project.environments, STORAGE_QUOTA_BYTES);
    yield;
    for (const folder of Array.isArray(project.collections) ? project.collections : []) {
      recordLengthAtLeast(folder, STORAGE_QUOTA_BYTES);
      yield;
    }
    for (const entry of Array.isArray(project.history) ? project.history : []) {
      recordLengthAtLeast(entry, STORAGE_QUOTA_BYTES);
      yield;
    }
  }
}

// Sizes as a user reads them: decimal megabytes to one place.
export function megabytes(bytes: number): string {
  return `${(bytes / 1_000_000).toFixed(1)} MB`;
}

function withHistory(projects: Project[], history: (project: Project) => HistoryEntry[] | undefined): Project[] {
  return projects.map((project) => {
    const kept = history(project);
    return kept === undefined ? project : { ...project, history: kept };
  });
}

// The history entries of one project that could be stored, newest first,
// with the length of each one's JSON text and whether it is Latin-1 only.
interface Measured {
  entries: HistoryEntry[];
  lengths: number[];
  wide: boolean[];
}

// Writes the project list, keeping as many of each project's newest history
// entries as local storage has room for; collections and environments are
// always written whole, and the list in memory is never changed. Each entry's
// text is made once to learn its stored size, and the count comes from their
// sum, so the list's text is normally made and written once. An entry larger
// than the room on its own is left out before its text is made (a large
// answer would otherwise give a text many times the quota). When the engine
// refuses the count the sum gave, the count that fits is found by halving.
export function persistProjects(projects: Project[]): ProjectsWrite {
  const key = STORAGE_KEYS.projects;
  const budget = STORAGE_QUOTA_BYTES - storedBytes(key) - storedBytesExcept(key);
  // A list that cannot fit even without history is refused before any text
  // of it is made: while storage stays full this runs after every change.
  if (listLengthAtLeast(projects, budget) > budget) {
    return {
      status: "failed",
      error: `the list needs more than the ${megabytes(budget)} there is room for`,
      full: true,
      largest: largestParts(projects),
    };
  }
  let tooLarge = 0;
  let largerThanStorage = 0;
  const leaveOut = (bytes: number) => {
    tooLarge++;
    if (bytes > STORAGE_QUOTA_BYTES) largerThanStorage++;
  };
  const measured = new Map<Project, Measured>();
  for (const project of projects) {
    if (!Array.isArray(project.history)) continue;
    const kept: Measured = { entries: [], lengths: [], wide: [] };
    for (const entry of project.history) {
      const least = recordLengthAtLeast(entry, STORAGE_QUOTA_BYTES);
      if (least > budget) {
        leaveOut(least);
        continue;
      }
      // An entry is written inside the list exactly as on its own.
      const { length, wide } = recordSize(entry) ?? { length: 4, wide: false };
      if (length * (wide ? 2 : 1) > budget) {
        leaveOut(length * (wide ? 2 : 1));
        continue;
      }
      kept.entries.push(entry);
      kept.lengths.push(length);
      kept.wide.push(wide);
    }
    measured.set(project, kept);
  }
  const cut = (keep: number) =>
    withHistory(projects, (project) => {
      const kept = measured.get(project);
      if (kept === undefined) return undefined;
      return kept.entries.length === project.history.length && keep >= kept.entries.length
        ? undefined
        : kept.entries.slice(0, keep);
    });

  // The list without history, then one more entry of each project at a
  // time while the whole still fits. The sizes come from the records' kept
  // texts; the text itself is made once, for the write.
  const bare = projectListSize(cut(0));
  const longest = Math.max(0, ...[...measured.values()].map((kept) => kept.entries.length));
  let length = bare.length;
  let wide = bare.wide;
  let keep = 0;
  const fits = () => length * (wide ? 2 : 1) <= budget;
  if (fits()) {
    for (; keep < longest; keep++) {
      let nextLength = length;
      let nextWide = wide;
      for (const kept of measured.values()) {
        if (keep >= kept.entries.length) continue;
        nextLength += kept.lengths[keep] + (keep > 0 ? 1 : 0);
        nextWide ||= kept.wide[keep];
      }
      if (nextLength * (nextWide ? 2 : 1) > budget) break;
      length = nextLength;
      wide = nextWide;
    }
  }

  const outcome = (kept: number): ProjectsWrite => {
    let notStored = tooLarge;
    for (const { entries } of measured.values()) notStored += Math.max(0, entries.length - kept);
    if (notStored === 0) return { status: "saved" };
    return { status: "trimmed", historyKept: kept >= longest ? null : kept, notStored, largerThanStorage };
  };
  const failed = (result: WriteResult & { ok: false }): ProjectsWrite => ({
    status: "failed",
    error: result.error,
    full: result.quota,
    ...(result.quota ? { largest: largestParts(projects) } : {}),
  });

  // Even without history the list is tried: the engine decides.
  const first = writeStorage(key, projectListText(cut(keep)));
  if (first.ok) return outcome(keep);
  if (!first.quota) return failed(first);
  let fitting = -1;
  let refused = keep;
  let last = first;
  while (refused - fitting > 1) {
    const middle = Math.floor((fitting + refused) / 2);
    const result = writeStorage(key, projectListText(cut(middle)));
    if (result.ok) fitting = middle;
    else if (result.quota) {
      refused = middle;
      last = result;
    } else return failed(result);
  }
  return fitting < 0 ? failed(last) : outcome(fitting);
}

// The room the project list has in local storage: the quota less its key and
// everything stored under the other keys.
export function projectListRoom(): number {
  return STORAGE_QUOTA_BYTES - storedBytes(STORAGE_KEYS.projects) - storedBytesExcept(STORAGE_KEYS.projects);
}

// The bytes the list would take in local storage, or null when it is sure to
// take more than `limit`, which is found without making its text. Without a
// limit the text is made at once: no walk could find it too long.
export function projectListBytes(projects: readonly Project[], limit = Infinity): number | null {
  if (limit !== Infinity && textLengthAtLeast(projects, limit) > limit) return null;
  return storedBytes(projectListText(projects));
}

export function withoutHistory(projects: readonly Project[]): Project[] {
  return projects.map((project) =>
    Array.isArray(project.history) && project.history.length > 0 ? { ...project, history: [] } : project,
  );
}

export interface PersistedState {
  projects: Project[];
  methodCasing: MethodCasing;
  sidebarWidth: number;
  // Set while a copy of an unreadable stored list is being made: the stored
  // text must not be overwritten before it is kept.
  holdProjects?: boolean;
  // Set while the list waits for its next try at a full storage.
  projectsLater?: boolean;
  // Set when storage holds the list's own text already (isStoredList): it
  // counts as saved without being written again.
  projectsStored?: boolean;
}

// Whether storage holds exactly the text that writing `projects` would store.
export function isStoredList(projects: readonly Project[]): boolean {
  return readStorage(STORAGE_KEYS.projects) === projectListText(projects);
}

export function persistState(state: PersistedState): PersistOutcome {
  let projects: ProjectsWrite;
  try {
    if (state.projects.length === 0) projects = { status: "skipped" };
    else if (state.projectsStored) projects = { status: "saved" };
    else if (state.holdProjects) projects = { status: "held" };
    else if (state.projectsLater) projects = { status: "waiting" };
    else projects = persistProjects(state.projects);
  } catch (error) {
    // Making the text can throw on a value JSON has no form for; the stored
    // list and the one in memory both stay as they are.
    projects = { status: "failed", error: errorText(error), full: false };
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
