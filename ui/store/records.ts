import type { LongText } from "./longText";

// The page's records. Every record keeps fields it does not define, so they
// pass unchanged through loading, storing, exporting and importing.

export interface KeyValue {
  key: string;
  value: string;
  // A stored or imported row may lack it or hold something else; it is kept
  // as found and read through isEnabled.
  enabled?: unknown;
  [extra: string]: unknown;
}

// Only a row whose "enabled" is true is on: it is sent, exported and checked.
export function isEnabled(row: KeyValue): boolean {
  return row.enabled === true;
}

export type BodyType = "none" | "json" | "form-data" | "url-encoded";

export interface Request {
  method: string;
  url: string;
  headers?: KeyValue[];
  params?: KeyValue[];
  body?: string;
  bodyType: BodyType | string;
  formData: KeyValue[];
  urlEncoded: KeyValue[];
  preRequestScript?: string;
  postResponseScript?: string;
  id?: string;
  name?: string;
  [extra: string]: unknown;
}

export interface ApiResponse {
  status: number;
  // A large answer's body is a long text, kept in pieces; stored and
  // exported, it writes as its text, and it loads back as one.
  body: string | LongText;
  headers: Record<string, string>;
  time: string;
  size: string;
  [extra: string]: unknown;
}

export interface HistoryEntry extends Request {
  id: string;
  timestamp?: number;
  response?: ApiResponse;
}

export interface Folder {
  id?: string;
  name: string;
  requests: Request[];
  folders: Folder[];
  isOpen?: boolean;
  [extra: string]: unknown;
}

// A variable's value: text as typed, or any JSON value a script stored (a
// number, true, null, a list, an object), with numbers too long for a double
// held as ExactNumber. Shown and inserted through variableText.
export type VariableValue = unknown;

// Variable name to value, and environment name to its variables, in the
// order they were made. Maps, because a plain object would list names such
// as "2" and "10" first; their JSON form is still an object (orderedJson.ts).
export type Environment = ReadonlyMap<string, VariableValue>;
export type Environments = ReadonlyMap<string, Environment>;

export interface Project {
  id: string;
  name: string;
  collections: Folder[];
  history: HistoryEntry[];
  environments?: Environments;
  activeEnv?: string;
  [extra: string]: unknown;
}

export interface User {
  email: string;
  [extra: string]: unknown;
}

export type MethodCasing = "upper" | "lower" | string;

export const NO_ENVIRONMENT = "No Environment";
export const FIRST_PROJECT_ID = "default-project";
export const HISTORY_LIMIT = 50;
export const DEFAULT_SIDEBAR_WIDTH = 320;

export function blankRow(): KeyValue {
  return { key: "", value: "", enabled: true };
}

export function builtInDefaultHeaders(): KeyValue[] {
  return [
    { key: "Content-Type", value: "application/json", enabled: true },
    { key: "User-Agent", value: "Quorvell/1.0", enabled: true },
    { key: "Accept", value: "*/*", enabled: true },
  ];
}

export const DEFAULT_BODY = "{\n  \n}";

export function createDefaultRequest(defaultHeaders: KeyValue[]): Request {
  return {
    method: "GET",
    url: "",
    headers: defaultHeaders.length > 0 ? defaultHeaders : [blankRow()],
    params: [blankRow()],
    body: DEFAULT_BODY,
    bodyType: "json",
    formData: [blankRow()],
    urlEncoded: [blankRow()],
    preRequestScript: "// Pre-request script\n",
    postResponseScript: "// Post-response script\n",
  };
}

export function emptyEnvironments(): Environments {
  return new Map([[NO_ENVIRONMENT, new Map()]]);
}

export function newProject(id: string, name: string): Project {
  return {
    id,
    name,
    collections: [],
    history: [],
    environments: emptyEnvironments(),
    activeEnv: NO_ENVIRONMENT,
  };
}

export function firstProject(): Project {
  return newProject(FIRST_PROJECT_ID, "My First Project");
}
