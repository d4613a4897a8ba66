// Environments are JSON objects from name to value, kept in the order the
// user made them. A plain object lists names that look like array indices
// ("2", "10") first, in numeric order, so the page holds environments as Maps
// and reads and writes the JSON text of a project list itself. Both sides use
// the engine's JSON.parse and JSON.stringify for everything else, and take a
// slower road only when such a name is present, or a variable holds a number
// that JSON.parse could have cut short.

import { RecordCache } from "./frozenRecords";
import { holdsIndexLikeName, holdsNumber, holdsOwnForm, isIndexLikeName, jsonText, readNumber } from "./variableValues";

export type JsonPath = readonly (string | number)[];

// Names that an object would move to the front. Digit runs too long for an
// index are caught as well; taking the slower road for them is harmless.
const INDEX_LIKE = /^(?:0|[1-9][0-9]*)$/;

function isIndexLike(name: unknown): boolean {
  return typeof name !== "string" || INDEX_LIKE.test(name);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) && !(value instanceof Map);
}

function parseFailure(text: string, at: number, what: string): SyntaxError {
  return new SyntaxError(`Bad JSON ${at < text.length ? `at position ${at}` : "at the end"}: ${what}`);
}

const NUMBER = /-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?/y;

const LITERALS: readonly (readonly [string, unknown])[] = [
  ["true", true],
  ["false", false],
  ["null", null],
];

// A JSON reader that gives a Map, in the text's order, for every object at a
// path that `ordered` accepts, and what JSON.parse gives elsewhere, except
// that under a path that `exact` accepts a number keeps its text when a
// double would not write it back the same (variableValues.ts), and an object
// with a name such as "2", which a plain object would move to the front, is
// a Map as well. Duplicate names behave as in JSON.parse: the last value
// wins, in the first one's place.
export function parseJsonKeepingOrder(
  text: string,
  ordered: (path: JsonPath) => boolean,
  exact: (path: JsonPath) => boolean = () => false,
): unknown {
  let pos = 0;
  const path: (string | number)[] = [];

  const skipSpace = () => {
    for (;;) {
      const c = text.charCodeAt(pos);
      if (c !== 32 && c !== 10 && c !== 13 && c !== 9) return;
      pos++;
    }
  };

  const expect = (code: number, what: string) => {
    skipSpace();
    if (text.charCodeAt(pos) !== code) throw parseFailure(text, pos, `${what} expected`);
    pos++;
  };

  const readString = (): string => {
    const start = pos;
    let end = pos;
    for (;;) {
      end = text.indexOf('"', end + 1);
      if (end < 0) throw parseFailure(text, start, "unterminated string");
      let backslashes = 0;
      while (text.charCodeAt(end - 1 - backslashes) === 92) backslashes++;
      if (backslashes % 2 === 0) break;
    }
    pos = end + 1;
    // The engine decodes the escapes and refuses raw control characters.
    try {
      return JSON.parse(text.slice(start, pos)) as string;
    } catch {
      throw parseFailure(text, start, "invalid string");
    }
  };

  // Reads "{...}" and hands each member's name to `member`, which reads the value.
  const readMembers = (member: (name: string) => void) => {
    pos++;
    skipSpace();
    if (text.charCodeAt(pos) === 125) {
      pos++;
      return;
    }
    for (;;) {
      skipSpace();
      if (text.charCodeAt(pos) !== 34) throw parseFailure(text, pos, "member name expected");
      const name = readString();
      expect(58, '":"');
      path.push(name);
      member(name);
      path.pop();
      skipSpace();
      const next = text.charCodeAt(pos++);
      if (next === 125) return;
      if (next !== 44) throw parseFailure(text, pos - 1, '"," or "}" expected');
    }
  };

  const readObject = (): unknown => {
    if (ordered(path)) {
      const map = new Map<string, unknown>();
      readMembers((name) => map.set(name, readValue()));
      return map;
    }
    // Built from entries, so a name such as "__proto__" stays a plain member.
    const entries: [string, unknown][] = [];
    readMembers((name) => entries.push([name, readValue()]));
    if (exact(path) && entries.some(([name]) => isIndexLikeName(name))) return new Map(entries);
    return Object.fromEntries(entries);
  };

  const readArray = (): unknown[] => {
    const items: unknown[] = [];
    pos++;
    skipSpace();
    if (text.charCodeAt(pos) === 93) {
      pos++;
      return items;
    }
    for (;;) {
      path.push(items.length);
      items.push(readValue());
      path.pop();
      skipSpace();
      const next = text.charCodeAt(pos++);
      if (next === 93) return items;
      if (next !== 44) throw parseFailure(text, pos - 1, '"," or "]" expected');
    }
  };

  function readValue(): unknown {
    skipSpace();
    const c = text.charCodeAt(pos);
    if (c === 34) return readString();
    if (c === 123) return readObject();
    if (c === 91) return readArray();
    for (const [word, value] of LITERALS) {
      if (text.startsWith(word, pos)) {
        pos += word.length;
        return value;
      }
    }
    NUMBER.lastIndex = pos;
    const number = NUMBER.exec(text);
    if (!number) throw parseFailure(text, pos, "value expected");
    pos = NUMBER.lastIndex;
    return exact(path) ? readNumber(number[0]) : Number(number[0]);
  }

  const value = readValue();
  skipSpace();
  if (pos < text.length) throw parseFailure(text, pos, "end of text expected");
  return value;
}

// [i, "environments"] and each environment under it, in a project list.
function atEnvironments(path: JsonPath): boolean {
  return (path.length === 2 || path.length === 3) && typeof path[0] === "number" && path[1] === "environments";
}

// A variable's value and anything inside it: [i, "environments", env, name, ...].
function inVariable(path: JsonPath): boolean {
  return path.length >= 4 && typeof path[0] === "number" && path[1] === "environments";
}

function environmentsNeedOwnReader(environments: unknown): boolean {
  if (!isRecord(environments)) return false;
  for (const name in environments) {
    if (isIndexLike(name)) return true;
    const variables = environments[name];
    if (isRecord(variables) && Object.keys(variables).some(isIndexLike)) return true;
    if (isRecord(variables) && (holdsNumber(variables) || holdsIndexLikeName(Object.values(variables)))) return true;
  }
  return false;
}

// Parses the JSON text of a project list; throws a SyntaxError for text that
// is not JSON. Where a plain object would reorder a project's environments,
// their variables or an object inside a variable, or a variable holds a
// number, the projects' environments come back as Maps of Maps in the text's
// order, with numbers that a double would not write back the same kept as
// their text and reordered objects inside variables as Maps; elsewhere they
// stay plain objects. The normaliser takes either.
export function parseProjectList(text: string): unknown {
  const value: unknown = JSON.parse(text);
  if (!Array.isArray(value)) return value;
  const ownReader = value.some((project) => isRecord(project) && environmentsNeedOwnReader(project.environments));
  return ownReader ? parseJsonKeepingOrder(text, atEnvironments, inVariable) : value;
}

function holdsOwnFormValue(map: ReadonlyMap<unknown, unknown>): boolean {
  for (const value of map.values()) if (holdsOwnForm(value)) return true;
  return false;
}

function keepsOrderAsObject(map: ReadonlyMap<unknown, unknown>): boolean {
  for (const name of map.keys()) if (isIndexLike(name)) return false;
  return true;
}

// Engine text written at the top level, moved to the depth `indent`. The
// engine escapes line feeds inside strings, so every one it writes is layout.
function atDepth(text: string | undefined, indent: string): string | undefined {
  return indent === "" || text === undefined ? text : text.replaceAll("\n", `\n${indent}`);
}

// Members written as an object at the depth `indent`, in the order given,
// laid out as JSON.stringify lays out an object; members whose value writes
// as nothing are left out, as it leaves out undefined.
function objectText(
  members: Iterable<readonly [unknown, unknown]>,
  indent: string,
  gap: string,
  write: (value: unknown, inner: string) => string | undefined,
): string {
  const inner = indent + gap;
  const colon = gap === "" ? ":" : ": ";
  const written: string[] = [];
  for (const [name, value] of members) {
    const text = write(value, inner);
    if (text !== undefined) written.push(JSON.stringify(String(name)) + colon + text);
  }
  if (written.length === 0) return "{}";
  return gap === "" ? `{${written.join(",")}}` : `{\n${inner}${written.join(`,\n${inner}`)}\n${indent}}`;
}

function plainText(value: unknown, indent: string, gap: string): string | undefined {
  return atDepth(JSON.stringify(value, null, gap), indent);
}

function environmentsText(environments: ReadonlyMap<unknown, unknown>, indent: string, gap: string): string {
  return objectText(environments, indent, gap, (variables, inner) =>
    variables instanceof Map
      ? objectText(variables, inner, gap, (value, depth) => jsonText(value, depth, gap))
      : jsonText(variables, inner, gap),
  );
}

// Environments as plain objects of plain objects, where those write them in
// the Maps' order and every value as it was read; else null.
function asPlainObject(environments: ReadonlyMap<unknown, unknown>): object | null {
  const maps = [...environments.values()].filter((v): v is Map<unknown, unknown> => v instanceof Map);
  if (!keepsOrderAsObject(environments) || !maps.every(keepsOrderAsObject) || maps.some(holdsOwnFormValue)) {
    return null;
  }
  return Object.fromEntries([...environments].map(([name, v]) => [name, v instanceof Map ? Object.fromEntries(v) : v]));
}

// Compact texts of records met before, by the record, with whether they hold
// a character past U+00FF: a record is never changed in place, so its text
// stays right for as long as the record lives. A project list written again
// after one edit then makes the text of only the records the edit replaced.
// Long texts (a large answer in the history, whose LongText body its toJSON
// writes) are not kept, so the cache holds at most a small copy.
const keptTexts = new RecordCache<object, { text: string; wide: boolean }>();
const LONGEST_KEPT_TEXT = 256 * 1024;
const WIDE = /[^\u0000-\u00ff]/;

// The compact text of a project's environments, as projectText writes them,
// kept by their Map as a record's text is kept.
const keptEnvironments = new RecordCache<object, string>();
function environmentsMemberText(environments: unknown): string | undefined {
  if (!(environments instanceof Map)) return JSON.stringify(environments);
  const known = keptEnvironments.get(environments);
  if (known !== undefined) return known;
  const plain = asPlainObject(environments);
  const text = plain === null ? environmentsText(environments, "", "") : JSON.stringify(plain);
  if (text.length <= LONGEST_KEPT_TEXT) keptEnvironments.set(environments, text);
  return text;
}

/** The length of a text, and whether a character in it lies past U+00FF. */
export interface TextSize {
  length: number;
  wide: boolean;
}

function kept(value: unknown): { text: string | undefined; wide: boolean | undefined } {
  if (typeof value !== "object" || value === null) return { text: JSON.stringify(value), wide: undefined };
  const known = keptTexts.get(value);
  if (known !== undefined) return known;
  const text = JSON.stringify(value);
  if (text === undefined || text.length > LONGEST_KEPT_TEXT) return { text, wide: undefined };
  const made = { text, wide: WIDE.test(text) };
  keptTexts.set(value, made);
  return made;
}

// What JSON.stringify(value) writes.
export function recordText(value: unknown): string | undefined {
  return kept(value).text;
}

// The size of what JSON.stringify(value) writes, for a value it writes.
export function recordSize(value: unknown): TextSize | undefined {
  const { text, wide } = kept(value);
  return text === undefined ? undefined : { length: text.length, wide: wide ?? WIDE.test(text) };
}

// Hands on the pieces of a text in order, each with whether it is known to
// hold a character past U+00FF (undefined: not known).
type Emit = (piece: string, wide: boolean | undefined) => void;

// A list written as JSON.stringify writes an array, element by element.
function emitList(items: readonly unknown[], emit: Emit) {
  emit("[", false);
  for (let index = 0; index < items.length; index++) {
    const { text, wide } = kept(items[index]);
    emit(index === 0 ? "" : ",", false);
    emit(text ?? "null", text === undefined ? false : wide);
  }
  emit("]", false);
}

// Members written as JSON.stringify writes a plain object, without layout;
// the collections and the history go record by record.
function emitProject(record: Record<string, unknown>, emit: Emit) {
  emit("{", false);
  let first = true;
  for (const [name, value] of Object.entries(record)) {
    const list = (name === "collections" || name === "history") && Array.isArray(value);
    const text = list ? "" : name === "environments" ? environmentsMemberText(value) : JSON.stringify(value);
    if (text === undefined) continue;
    emit(`${first ? "" : ","}${JSON.stringify(name)}:`, undefined);
    first = false;
    if (list) emitList(value, emit);
    else emit(text, undefined);
  }
  emit("}", false);
}

function compactProjectText(record: Record<string, unknown>): string {
  const pieces: string[] = [];
  emitProject(record, (piece) => pieces.push(piece));
  return pieces.join("");
}

// Whether projectText writes the project piece by piece.
function writtenInPieces(project: unknown): project is Record<string, unknown> {
  return isRecord(project) && typeof project.toJSON !== "function";
}

function projectText(project: unknown, indent: string, gap: string): string | undefined {
  const environments = isRecord(project) ? project.environments : undefined;
  if (gap === "" && writtenInPieces(project)) return compactProjectText(project);
  if (!(environments instanceof Map)) return plainText(project, indent, gap);
  const record = project as Record<string, unknown>;
  const plain = asPlainObject(environments);
  // Replacing a field in a spread keeps it in its place among the others.
  if (plain !== null) return plainText({ ...record, environments: plain }, indent, gap);
  return objectText(Object.entries(record), indent, gap, (value, inner) =>
    value === environments ? environmentsText(environments, inner, gap) : plainText(value, inner, gap),
  );
}

// The JSON text of a project list: byte for byte what JSON.stringify(projects,
// null, indent) writes for plain objects, with environments held as Maps
// written in the Maps' order.
export function projectListText(projects: readonly unknown[], indent = 0): string {
  if (projects.length === 0) return "[]";
  const gap = " ".repeat(indent);
  const items = projects.map((project) => projectText(project, gap, gap) ?? "null");
  return gap === "" ? `[${items.join(",")}]` : `[\n${gap}${items.join(`,\n${gap}`)}\n]`;
}

// The size of projectListText(projects), found without joining its pieces:
// the records' own texts are those kept of them.
export function projectListSize(projects: readonly unknown[]): TextSize {
  let length = projects.length === 0 ? 2 : projects.length + 1;
  let wide = false;
  const add: Emit = (piece, pieceWide) => {
    length += piece.length;
    if (!wide) wide = pieceWide ?? WIDE.test(piece);
  };
  for (const project of projects) {
    if (writtenInPieces(project)) emitProject(project, add);
    else add(projectText(project, "", "") ?? "null", undefined);
  }
  return { length, wide };
}

// The JSON text of one project, written as projectListText writes each.
export function projectJsonText(project: unknown, indent = 0): string | undefined {
  return projectText(project, "", " ".repeat(indent));
}
