import { LongText } from "./longText";
import type { Folder, Project } from "./records";
import { ExactNumber } from "./variableValues";

// What a user can remove to make the project list fit again: its variables
// and saved requests, or a collection or an environment when no single one
// inside it stands for most of it. The history is left out: it is stored
// only as far as it fits, so it never keeps the list from being saved.

export interface Part {
  what: string;
  bytes: number;
}

const WIDE = /[^\u0000-\u00ff]/;

// The bytes the JSON text of a value takes in local storage, counted without
// making the text: this runs while storage is full, after changes.
function sizeOf(value: unknown): number {
  let length = 0;
  let wide = false;
  const todo: unknown[] = [value];
  const seen = new Set<object>();
  while (todo.length > 0) {
    const next = todo.pop();
    if (typeof next === "string") {
      length += next.length + 2;
      wide ||= WIDE.test(next);
    } else if (next instanceof LongText) {
      // Counted by its length, never joined or unpacked.
      length += next.length + 2;
      continue;
    } else if (typeof next === "number" || typeof next === "boolean") length += String(next).length;
    else if (next === null) length += 4;
    if (typeof next !== "object" || next === null || seen.has(next)) continue;
    seen.add(next);
    if (next instanceof ExactNumber) length += next.text.length;
    else if (next instanceof Map) {
      for (const [name, member] of next) todo.push(String(name), member);
    } else if (Array.isArray(next)) todo.push(...next);
    else {
      for (const name of Object.keys(next)) {
        const member = (next as Record<string, unknown>)[name];
        if (member === undefined || typeof member === "function" || typeof member === "symbol") continue;
        length += name.length + 3;
        todo.push(member);
      }
    }
  }
  return wide ? length * 2 : length;
}

function quoted(name: unknown): string {
  return `"${typeof name === "string" ? name : String(name ?? "")}"`;
}

function label(kind: string, name: unknown): string {
  return typeof name === "string" && name !== "" ? `the ${kind} ${quoted(name)}` : `a ${kind} without a name`;
}

// A container is named only when none of its parts is half of it or more.
function withContainer(parts: Part[], container: Part, inside: Part[]): void {
  const largest = Math.max(0, ...inside.map((part) => part.bytes));
  if (largest * 2 < container.bytes) parts.push(container);
  parts.push(...inside);
}

function requestsIn(collection: Folder, where: string): Part[] {
  const parts: Part[] = [];
  const todo: unknown[] = [collection];
  while (todo.length > 0) {
    const folder = todo.pop() as Folder | undefined;
    if (typeof folder !== "object" || folder === null) continue;
    for (const request of Array.isArray(folder.requests) ? folder.requests : []) {
      parts.push({ what: `${label("request", request?.name)} in ${where}`, bytes: sizeOf(request) });
    }
    if (Array.isArray(folder.folders)) todo.push(...folder.folders);
  }
  return parts;
}

// Smaller parts are not worth naming: they show as 0.0 MB.
const NAMED_BYTES = 100_000;

/** The largest parts of the list that is always stored, largest first, from 0.1 MB. */
export function largestParts(projects: readonly Project[], count = 3): Part[] {
  const parts: Part[] = [];
  for (const project of projects) {
    const of = ` of ${quoted(project.name)}`;
    for (const [name, variables] of project.environments ?? []) {
      const inside: Part[] = [];
      let bytes = 0;
      for (const [variable, value] of variables) {
        const part = {
          what: `the variable ${quoted(variable)} in the environment ${quoted(name)}${of}`,
          bytes: sizeOf(variable) + 1 + sizeOf(value),
        };
        bytes += part.bytes;
        inside.push(part);
      }
      withContainer(parts, { what: `the environment ${quoted(name)}${of}`, bytes }, inside);
    }
    for (const collection of Array.isArray(project.collections) ? project.collections : []) {
      const where = `${label("collection", collection?.name)}${of}`;
      withContainer(parts, { what: where, bytes: sizeOf(collection) }, requestsIn(collection, where));
    }
    for (const [field, value] of Object.entries(project)) {
      if (field === "collections" || field === "history" || field === "environments") continue;
      parts.push({ what: `the field ${quoted(field)}${of}`, bytes: sizeOf(value) });
    }
  }
  return parts
    .filter((part) => part.bytes >= NAMED_BYTES)
    .sort((a, b) => b.bytes - a.bytes)
    .slice(0, count);
}
