import { projectListText } from "../orderedJson";
import type { Project } from "../records";
import type { Workspace } from "../workspace";

// A choice of file kinds in the open and save dialogs.
export interface FileFilter {
  name: string;
  extensions: string[];
}

// Both files are offered and opened with this one filter.
export const JSON_FILTERS: FileFilter[] = [{ name: "JSON", extensions: ["json"] }];

export const COLLECTIONS_FILE_NAME = "quorvell-collections.json";

// The date is taken in UTC, so the name does not depend on the time zone.
export function workspaceFileName(now: Date): string {
  return `quorvell-workspace-${now.toISOString().slice(0, 10)}.json`;
}

// Two spaces per level, line feeds, nothing after the closing bracket.
export function fileText(value: unknown): string {
  return JSON.stringify(value, null, 2);
}

// The workspace file: the project list, laid out as fileText lays it out.
export function workspaceFileText(projects: readonly Project[]): string {
  return projectListText(projects, 2);
}

// Parses a file that must hold a list of records and makes each one whole.
// Anything else is refused as a whole, so nothing is half imported.
export function readRecordList<T>(
  text: string,
  normalize: (input: unknown) => T | null,
  parse: (text: string) => unknown = JSON.parse,
): T[] {
  const parsed: unknown = parse(text);
  if (!Array.isArray(parsed)) throw new Error("The file does not hold a list.");
  return parsed.map((item, index) => {
    const record = normalize(item);
    if (record === null) throw new Error(`Entry ${index + 1} of the file is not an object.`);
    return record;
  });
}

// Appends imported projects after the existing ones. The store addresses
// projects by id, so a project whose id is missing or already in use (the
// same file imported twice) gets a new one. Importing into an empty list
// selects the first imported project, so the operations find it.
export function addImportedProjects(workspace: Workspace, imported: Project[], makeId: () => string): Workspace {
  if (imported.length === 0) return workspace;
  const inList = new Set<unknown>(workspace.projects.map((p) => p.id));
  // A drawn id must not take the place of one the file itself holds.
  const avoid = new Set<unknown>([...inList, ...imported.map((p) => p.id)]);
  const kept = new Set<string>();
  const added = imported.map((project) => {
    const id: unknown = project.id;
    if (typeof id === "string" && id !== "" && !inList.has(id) && !kept.has(id)) {
      kept.add(id);
      return project;
    }
    let fresh: string;
    do fresh = makeId();
    while (avoid.has(fresh));
    avoid.add(fresh);
    return { ...project, id: fresh };
  });
  return {
    projects: [...workspace.projects, ...added],
    activeProjectId: workspace.projects.length === 0 ? added[0].id : workspace.activeProjectId,
  };
}
