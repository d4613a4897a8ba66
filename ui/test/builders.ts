import { createDefaultRequest, newProject, type Folder, type HistoryEntry, type Project, type Request } from "../store/records";
import type { Workspace } from "../store/workspace";

export function request(fields: Partial<Request> = {}): Request {
  return { ...createDefaultRequest([]), ...fields };
}

export function entry(id: string, fields: Partial<HistoryEntry> = {}): HistoryEntry {
  return { ...request(), id, timestamp: 1_700_000_000_000, response: { status: 200, body: "{}", headers: {}, time: "5ms", size: "0.00 KB" }, ...fields };
}

export function folder(id: string, fields: Partial<Folder> = {}): Folder {
  return { id, name: `folder ${id}`, requests: [], folders: [], isOpen: false, ...fields };
}

export function project(id: string, fields: Partial<Project> = {}): Project {
  return { ...newProject(id, `project ${id}`), ...fields };
}

export function workspace(projects: Project[], activeProjectId = projects[0]?.id ?? ""): Workspace {
  return { projects, activeProjectId };
}

// Freezes a record and everything in it, so a test fails when an operation
// changes its input in place.
export function deepFreeze<T>(value: T): T {
  if (value && typeof value === "object" && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const child of Object.values(value)) deepFreeze(child);
  }
  return value;
}
