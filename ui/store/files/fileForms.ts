import { projectListText } from "../orderedJson";
import { valueDeeperThan } from "../valueDepth";
import { deepJsonText } from "../variableValues";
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

// Deeper than any list an import takes (folders and values are held to 100
// levels each), so only a list stored before those limits reaches it. Past
// it the levels are written without layout: indenting every level makes a
// text that grows with the square of the depth, 200 MB for a 20 KB value
// 10,000 levels deep.
export const LAID_OUT_LEVELS = 1000;

function isContainer(value: unknown): value is object {
  // An object that writes itself (an exact number, a long text) is one value.
  return typeof value === "object" && value !== null && typeof (value as { toJSON?: unknown }).toJSON !== "function";
}

// The value with every list or object below LAID_OUT_LEVELS replaced by a
// marker text, the replaced parts in `cut`. Recursion stops at that depth.
function cutBelowLayout(value: unknown, marker: (index: number) => string, cut: unknown[], level = 1): unknown {
  if (!isContainer(value)) return value;
  if (level > LAID_OUT_LEVELS) {
    cut.push(value);
    return marker(cut.length - 1);
  }
  const next = (member: unknown) => cutBelowLayout(member, marker, cut, level + 1);
  if (value instanceof Map) {
    let changed = false;
    const entries = [...value].map(([name, member]): [unknown, unknown] => {
      const after = next(member);
      if (after !== member) changed = true;
      return [name, after];
    });
    return changed ? new Map(entries) : value;
  }
  if (Array.isArray(value)) {
    const items = value.map(next);
    return items.some((item, index) => item !== value[index]) ? items : value;
  }
  let copy: Record<string, unknown> | null = null;
  for (const [name, member] of Object.entries(value)) {
    const after = next(member);
    if (after === member) continue;
    copy ??= { ...(value as Record<string, unknown>) };
    // A member named "__proto__" stays a member.
    Object.defineProperty(copy, name, { value: after, enumerable: true, writable: true, configurable: true });
  }
  return copy ?? value;
}

// `write(value)`, but with what lies below LAID_OUT_LEVELS written compactly
// in its place, so the text grows with the value, however deep it nests.
function laidOut<T>(value: T, write: (value: T) => string): string {
  if (!valueDeeperThan(value, LAID_OUT_LEVELS)) return write(value);
  const nonce = Math.random().toString(36).slice(2);
  const cut: unknown[] = [];
  // A text no value holds: the engine writes U+0000 as an escape.
  const shallow = cutBelowLayout(value, (index) => `\u0000below-layout-${nonce}-${index}`, cut) as T;
  const markers = new RegExp(`"\\\\u0000below-layout-${nonce}-(\\d+)"`, "g");
  return write(shallow).replace(markers, (_marker, index: string) => deepJsonText(cut[Number(index)]) ?? "null");
}

// Two spaces per level, line feeds, nothing after the closing bracket.
export function fileText(value: unknown): string {
  return laidOut(value, (shallow) => JSON.stringify(shallow, null, 2));
}

// The workspace file: the project list, laid out as fileText lays it out.
export function workspaceFileText(projects: readonly Project[]): string {
  return laidOut(projects, (shallow) => projectListText(shallow, 2));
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
