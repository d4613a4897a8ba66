import { newFolderId, newId } from "./ids";
import { parseProjectList } from "./orderedJson";
import { normalizeDefaultHeaders, normalizeProjects, normalizeUser } from "./normalize";
import {
  builtInDefaultHeaders,
  firstProject,
  type KeyValue,
  type MethodCasing,
  type Project,
  type User,
} from "./records";
import { withProjectOwnIds } from "./ownIds";
import { readStorage, STORAGE_KEYS } from "./storage";

const UNREADABLE = Symbol("unreadable");

function parse(text: string, read: (text: string) => unknown = JSON.parse): unknown {
  try {
    return read(text);
  } catch {
    return UNREADABLE;
  }
}

export function loadDefaultHeaders(): KeyValue[] {
  const stored = readStorage(STORAGE_KEYS.defaultHeaders);
  if (!stored) return builtInDefaultHeaders();
  const value = parse(stored);
  return value === UNREADABLE ? builtInDefaultHeaders() : normalizeDefaultHeaders(value);
}

// The leading decimal integer of the stored text; anything else keeps the
// current width.
export function parseSidebarWidth(stored: string): number | undefined {
  const width = Number.parseInt(stored, 10);
  return Number.isFinite(width) ? width : undefined;
}

export interface StoredState {
  sidebarWidth?: number;
  methodCasing?: MethodCasing;
  // Absent when the stored list is JSON but not a list: nothing changes then.
  projects?: Project[];
  activeProjectId?: string;
  user?: User;
  // The stored project text when it does not parse or is not a list: it must
  // be kept before the list is written again. What the normalisers repair in
  // a list that parses never makes it unreadable.
  unreadableProjects?: string;
}

function loadProjects(stored: string | null, into: StoredState): void {
  if (!stored) {
    const project = firstProject();
    into.projects = [project];
    into.activeProjectId = project.id;
    return;
  }
  const value = parse(stored, parseProjectList);
  if (value === UNREADABLE) {
    into.projects = [];
    into.activeProjectId = "";
    into.unreadableProjects = stored;
    return;
  }
  const projects = normalizeProjects(value);
  if (projects === null) {
    into.unreadableProjects = stored;
    return;
  }
  into.projects = projects;
  into.activeProjectId = projects[0]?.id ?? "";
}

// Reads each key on its own, so one bad value does not keep the others from loading.
export function loadStoredState(): StoredState {
  const state: StoredState = {};
  const width = readStorage(STORAGE_KEYS.sidebarWidth);
  if (width) state.sidebarWidth = parseSidebarWidth(width);
  const casing = readStorage(STORAGE_KEYS.casing);
  if (casing) state.methodCasing = casing;
  loadProjects(readStorage(STORAGE_KEYS.projects), state);
  // Folders and requests stored without an id of their own get one, so every
  // operation reaches exactly one record.
  if (state.projects) state.projects = withProjectOwnIds(state.projects, { folder: newFolderId, request: newId });
  const user = readStorage(STORAGE_KEYS.user);
  if (user) {
    const value = parse(user);
    const normal = value === UNREADABLE ? null : normalizeUser(value);
    if (normal) state.user = normal;
  }
  return state;
}
