import {
  createDefaultRequest,
  newProject,
  type Environment,
  type Environments,
  type Folder,
  type HistoryEntry,
  type Project,
  type Request,
} from "../store/records";
import type { Workspace } from "../store/workspace";

export function request(fields: Partial<Request> = {}): Request {
  return { ...createDefaultRequest([]), ...fields };
}

export function entry(id: string, fields: Partial<HistoryEntry> = {}): HistoryEntry {
  return {
    ...request(),
    id,
    timestamp: 1_700_000_000_000,
    response: { status: 200, body: "{}", headers: {}, time: "5ms", size: "0.00 KB" },
    ...fields,
  };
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

// Environments written as object literals in tests. Literals list names such
// as "2" first, so tests of the order build their Maps from entries instead.
export function varMap(variables: Record<string, unknown> = {}): Environment {
  return new Map(Object.entries(variables));
}

export function envMap(environments: Record<string, Record<string, unknown>>): Environments {
  return new Map(Object.entries(environments).map(([name, variables]) => [name, varMap(variables)]));
}

// Environments back as plain objects, for comparing with a literal.
export function plainEnvs(environments: Environments | undefined): Record<string, Record<string, unknown>> | undefined {
  return (
    environments &&
    Object.fromEntries([...environments].map(([name, variables]) => [name, Object.fromEntries(variables)]))
  );
}

// Freezes a record and everything in it, so a test fails when an operation
// changes its input in place.
export { freezeThrough as deepFreeze } from "../store/frozenRecords";
