import {
  type ApiResponse,
  blankRow,
  builtInDefaultHeaders,
  type Environment,
  type Environments,
  type Folder,
  type HistoryEntry,
  type KeyValue,
  type Project,
  type Request,
  type User,
} from "./records";

// Normalisers make stored and imported records whole. They never throw and
// never change their input; fields they do not define pass through as they
// are. Whatever they have to drop or replace is reported through `onDrop`, so
// the caller can keep the original text before anything overwrites it.
export type DropReport = () => void;
const ignore: DropReport = () => {};

type Json = Record<string, unknown>;

export function isRecord(value: unknown): value is Json {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Text fields: numbers and booleans become their text, anything else the
// fallback (reported as dropped).
function text(value: unknown, fallback: string, onDrop: DropReport): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  onDrop();
  return fallback;
}

// Sets a text field when present, leaves it absent when absent.
function keepText(record: Json, field: string, fallback: string | undefined, onDrop: DropReport): void {
  if (!(field in record)) return;
  const value = record[field];
  if (typeof value === "string") return;
  if (fallback === undefined && typeof value !== "number" && typeof value !== "boolean") {
    onDrop();
    delete record[field];
    return;
  }
  record[field] = text(value, fallback ?? "", onDrop);
}

function list<T>(value: unknown, each: (item: unknown) => T | null, onDrop: DropReport): T[] {
  if (!Array.isArray(value)) {
    onDrop();
    return [];
  }
  const out: T[] = [];
  for (const item of value) {
    const normal = each(item);
    if (normal === null) onDrop();
    else out.push(normal);
  }
  return out;
}

export function normalizeKeyValue(input: unknown, onDrop: DropReport = ignore): KeyValue | null {
  if (!isRecord(input)) return null;
  const row: Json = { ...input };
  row.key = "key" in input ? text(input.key, "", onDrop) : "";
  row.value = "value" in input ? text(input.value, "", onDrop) : "";
  // "enabled" stays as found: a row without a boolean there is off (isEnabled).
  return row as KeyValue;
}

function rows(value: unknown, onDrop: DropReport): KeyValue[] {
  const out = list(value, (item) => normalizeKeyValue(item, onDrop), onDrop);
  return Array.isArray(value) ? out : [blankRow()];
}

export function normalizeRequest(input: unknown, onDrop: DropReport = ignore): Request | null {
  if (!isRecord(input)) return null;
  const request: Json = { ...input };
  if ("method" in input) request.method = text(input.method, "GET", onDrop);
  keepText(request, "url", "", onDrop);
  keepText(request, "body", "", onDrop);
  keepText(request, "preRequestScript", "", onDrop);
  keepText(request, "postResponseScript", "", onDrop);
  keepText(request, "name", "", onDrop);
  keepText(request, "id", undefined, onDrop);
  for (const field of ["headers", "params"]) {
    if (field in input) request[field] = rows(input[field], onDrop);
  }
  for (const field of ["formData", "urlEncoded"]) {
    request[field] = field in input ? rows(input[field], onDrop) : [blankRow()];
  }
  if (typeof input.bodyType !== "string" || input.bodyType === "") {
    if ("bodyType" in input && typeof input.bodyType !== "string") onDrop();
    request.bodyType = "json";
  }
  return request as Request;
}

// An answer as a post-response script may leave it: a number or text status,
// text fields and a header map of texts. Fields it lacks stay absent.
export function normalizeResponse(input: unknown, onDrop: DropReport = ignore): ApiResponse | null {
  if (!isRecord(input)) return null;
  const response: Json = { ...input };
  if (typeof input.status !== "number") keepText(response, "status", "", onDrop);
  keepText(response, "body", "", onDrop);
  keepText(response, "time", "", onDrop);
  keepText(response, "size", "", onDrop);
  if ("headers" in input) {
    const headers = input.headers;
    if (isRecord(headers)) {
      response.headers = Object.fromEntries(
        Object.entries(headers).map(([name, value]) => [name, text(value, "", onDrop)]),
      );
    } else {
      onDrop();
      response.headers = {};
    }
  }
  return response as ApiResponse;
}

// A folder's copy with everything but its folders made whole; "folders"
// still holds what the input held there.
function folderWithoutFolders(input: unknown, onDrop: DropReport): Json | null {
  if (!isRecord(input)) return null;
  const folder: Json = { ...input };
  keepText(folder, "id", undefined, onDrop);
  folder.name = "name" in input ? text(input.name, "", onDrop) : "";
  folder.requests = "requests" in input ? list(input.requests, (r) => normalizeRequest(r, onDrop), onDrop) : [];
  folder.folders = "folders" in input ? input.folders : [];
  return folder;
}

// Works through the folders without recursion: a stored list may nest them
// deeper than the engine's stack would reach.
export function normalizeFolder(input: unknown, onDrop: DropReport = ignore): Folder | null {
  const top = folderWithoutFolders(input, onDrop);
  const todo = top ? [top] : [];
  while (todo.length > 0) {
    const folder = todo.pop()!;
    folder.folders = list(
      folder.folders,
      (item) => {
        const child = folderWithoutFolders(item, onDrop);
        if (child) todo.push(child);
        return child;
      },
      onDrop,
    );
  }
  return top as Folder | null;
}

// The members of a JSON object as read: a Map where the order had to be
// kept (orderedJson.ts), else a plain object.
function members(value: unknown): [string, unknown][] | null {
  if (value instanceof Map)
    return [...value].filter((entry): entry is [string, unknown] => typeof entry[0] === "string");
  return isRecord(value) ? Object.entries(value) : null;
}

export function normalizeEnvironments(input: unknown, onDrop: DropReport = ignore): Environments | null {
  const named = members(input);
  if (!named) return null;
  const environments = new Map<string, Environment>();
  for (const [name, variables] of named) {
    const entries = members(variables);
    if (!entries) {
      onDrop();
      continue;
    }
    // Every JSON value is a variable's value: scripts store numbers, lists,
    // objects and null, and they are kept as they are.
    environments.set(name, new Map(entries));
  }
  return environments;
}

export function normalizeProject(input: unknown, onDrop: DropReport = ignore): Project | null {
  if (!isRecord(input)) return null;
  const project: Json = { ...input };
  keepText(project, "id", undefined, onDrop);
  project.name = "name" in input ? text(input.name, "", onDrop) : "";
  project.collections =
    "collections" in input ? list(input.collections, (f) => normalizeFolder(f, onDrop), onDrop) : [];
  project.history =
    "history" in input ? list(input.history, (r) => normalizeRequest(r, onDrop) as HistoryEntry | null, onDrop) : [];
  if ("environments" in input) {
    const environments = normalizeEnvironments(input.environments, onDrop);
    if (environments) project.environments = environments;
    else {
      onDrop();
      delete project.environments;
    }
  }
  if ("activeEnv" in input && typeof input.activeEnv !== "string") {
    onDrop();
    delete project.activeEnv;
  }
  return project as Project;
}

export function normalizeProjects(input: unknown, onDrop: DropReport = ignore): Project[] | null {
  if (!Array.isArray(input)) return null;
  return list(input, (p) => normalizeProject(p, onDrop), onDrop);
}

export function normalizeDefaultHeaders(input: unknown): KeyValue[] {
  if (!Array.isArray(input)) return builtInDefaultHeaders();
  return list(input, (row) => normalizeKeyValue(row), ignore);
}

export function normalizeUser(input: unknown): User | null {
  if (!isRecord(input) || typeof input.email !== "string") return null;
  return { ...input, email: input.email } as User;
}
