import type { Folder, Project } from "./records";

// How deep the lists and objects of one stored value may nest: a variable's
// value, or a field of a request, a folder, a history entry or a project.
// Deeper than any reply body or variable anyone stores by hand, and shallow
// enough for every reader and writer of the stored list. Scripts are held to
// the same limit.
export const VALUE_DEPTH_LIMIT = 100;

// The text of a file nested deeper than this is refused before it is read:
// no file that could be imported comes near it, and the engine's reader
// gives up somewhere past it.
export const TEXT_DEPTH_LIMIT = 10_000;

function membersOf(value: object): Iterable<unknown> {
  return value instanceof Map ? value.values() : Object.values(value);
}

function isContainer(value: unknown): value is object {
  // An object that writes itself (an exact number, a long text) is
  // one value, whatever it holds.
  return typeof value === "object" && value !== null && typeof (value as { toJSON?: unknown }).toJSON !== "function";
}

/** Whether the value's lists and objects nest more than `limit` levels; without recursion. */
export function valueDeeperThan(value: unknown, limit = VALUE_DEPTH_LIMIT): boolean {
  const todo: [unknown, number][] = [[value, 1]];
  const seen = new Set<object>();
  while (todo.length > 0) {
    const [item, level] = todo.pop()!;
    if (!isContainer(item) || seen.has(item)) continue;
    if (level > limit) return true;
    seen.add(item);
    for (const member of membersOf(item)) todo.push([member, level + 1]);
  }
  return false;
}

/** Whether JSON text nests its lists and objects more than `limit` levels, read without parsing it. */
export function textDeeperThan(text: string, limit = TEXT_DEPTH_LIMIT): boolean {
  let depth = 0;
  for (let at = 0; at < text.length; at++) {
    const c = text.charCodeAt(at);
    if (c === 34) {
      // Past the string, escapes included.
      for (at++; at < text.length; at++) {
        const s = text.charCodeAt(at);
        if (s === 92) at++;
        else if (s === 34) break;
      }
    } else if (c === 91 || c === 123) {
      if (++depth > limit) return true;
    } else if (c === 93 || c === 125) {
      depth--;
    }
  }
  return false;
}

function named(kind: string, name: unknown): string {
  return typeof name === "string" && name !== "" ? `the ${kind} ${JSON.stringify(name)}` : `a ${kind}`;
}

// The first field of a record whose value nests too deep, but for `skip`.
function deepField(record: object, skip: readonly string[]): string | null {
  for (const [field, value] of Object.entries(record)) {
    if (!skip.includes(field) && valueDeeperThan(value)) return field;
  }
  return null;
}

/**
 * Where in the collections a value nests more than VALUE_DEPTH_LIMIT levels,
 * as a person would name it, or null when none does.
 */
export function deepValueInCollections(collections: readonly Folder[]): string | null {
  const todo: unknown[] = [...collections];
  while (todo.length > 0) {
    const folder = todo.pop();
    if (typeof folder !== "object" || folder === null) continue;
    const { requests, folders, name } = folder as Folder;
    const own = deepField(folder, ["requests", "folders"]);
    if (own !== null) return `the field ${JSON.stringify(own)} of ${named("folder", name)}`;
    for (const request of Array.isArray(requests) ? requests : []) {
      if (typeof request !== "object" || request === null) continue;
      const field = deepField(request, []);
      if (field !== null) return `the field ${JSON.stringify(field)} of ${named("request", request.name)}`;
    }
    if (Array.isArray(folders)) todo.push(...folders);
  }
  return null;
}

/** The same for whole projects: their fields, variables, history and collections. */
export function deepValueInProjects(projects: readonly Project[]): string | null {
  for (const project of projects) {
    const where = ` in ${named("project", project.name)}`;
    const own = deepField(project, ["collections", "history", "environments"]);
    if (own !== null) return `the field ${JSON.stringify(own)} of ${named("project", project.name)}`;
    for (const [environment, variables] of project.environments ?? []) {
      for (const [variable, value] of variables) {
        if (valueDeeperThan(value)) {
          return `the variable ${JSON.stringify(variable)} of the environment ${JSON.stringify(environment)}${where}`;
        }
      }
    }
    for (const entry of Array.isArray(project.history) ? project.history : []) {
      const field = deepField(entry, []);
      if (field !== null) return `the field ${JSON.stringify(field)} of a history entry${where}`;
    }
    const inFolders = deepValueInCollections(Array.isArray(project.collections) ? project.collections : []);
    if (inFolders !== null) return `${inFolders}${where}`;
  }
  return null;
}
