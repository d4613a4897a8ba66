// A variable may hold any JSON value: text as the user types it, or whatever
// a script stored (a number, true, null, a list, an object). Values are kept
// as they are through storage and files; these helpers give their text forms.

// A number read from stored or imported text that a double cannot hold
// without losing digits (a 20-digit id, say). It keeps its source text, which
// the project-list writer writes back verbatim and substitution inserts.
export class ExactNumber {
  readonly text: string;

  constructor(text: string) {
    this.text = text;
  }

  toString(): string {
    return this.text;
  }

  // Writers other than the project-list writer cannot write a bare number
  // of their own; the text at least keeps every digit.
  toJSON(): string {
    return this.text;
  }
}

// Sign, significant digits and the power of ten of the first digit: equal
// for "1.50e2", "150" and "150.0".
function significand(text: string): string {
  let rest = text;
  let sign = "";
  if (rest.startsWith("-")) {
    sign = "-";
    rest = rest.slice(1);
  }
  let exponent = 0;
  const e = rest.search(/[eE]/);
  if (e >= 0) {
    exponent = Number.parseInt(rest.slice(e + 1), 10);
    rest = rest.slice(0, e);
  }
  const point = rest.indexOf(".");
  const whole = point < 0 ? rest : rest.slice(0, point);
  let digits = whole + (point < 0 ? "" : rest.slice(point + 1));
  exponent += whole.length;
  const leading = digits.length - digits.replace(/^0+/, "").length;
  digits = digits.slice(leading).replace(/0+$/, "");
  exponent -= leading;
  return digits === "" ? "0" : `${sign}${digits}e${exponent}`;
}

// A JSON number's text as the page holds it: a double when the double writes
// back to the same value, else the text itself. Negative zero is written
// back as 0, so "-0" keeps its text as well.
export function readNumber(text: string): number | ExactNumber {
  const value = Number(text);
  if (Number.isFinite(value) && !Object.is(value, -0) && significand(String(value)) === significand(text)) return value;
  return new ExactNumber(text);
}

const NEGATIVE_ZERO = /^-0(?:\.0+)?(?:[eE][+-]?[0-9]+)?$/;

// The members of a value read from JSON: a Map's values (an object whose
// names' order is kept), else the object's own.
function membersOf(value: object): Iterable<unknown> {
  return value instanceof Map ? value.values() : Object.values(value);
}

// True when `test` holds for the value or anything inside it. Iterative, so
// a deeply nested value cannot overflow the stack, and each object is looked
// into once, so a value that holds itself ends too.
function holdsAny(value: unknown, test: (item: unknown) => boolean): boolean {
  const todo: unknown[] = [value];
  const seen = new Set<object>();
  while (todo.length > 0) {
    const next = todo.pop();
    if (test(next)) return true;
    if (typeof next !== "object" || next === null || seen.has(next)) continue;
    seen.add(next);
    for (const item of membersOf(next)) todo.push(item);
  }
  return false;
}

// Whether JSON.stringify would write the value otherwise than it was read:
// it holds an exact number, or an object held as a Map because a plain
// object would move names such as "2" to the front.
export function holdsOwnForm(value: unknown): boolean {
  return holdsAny(value, (item) => item instanceof ExactNumber || item instanceof Map);
}

// Names that a plain object would move to the front.
export function isIndexLikeName(name: unknown): boolean {
  return typeof name === "string" && /^(?:0|[1-9][0-9]*)$/.test(name);
}

// True when an object inside the value has a name that JSON.parse would
// have moved to the front.
export function holdsIndexLikeName(value: unknown): boolean {
  return holdsAny(
    value,
    (item) =>
      typeof item === "object" &&
      item !== null &&
      !Array.isArray(item) &&
      !(item instanceof Map) &&
      Object.keys(item).some(isIndexLikeName),
  );
}

// The objects and lists of a value that hold something of their own form at
// any depth (a Map counts itself), found in one walk: each object is entered
// after the one holding it, so going back through them reaches every member
// before its holder.
function ownFormHolders(value: unknown): Set<object> {
  const nodes: object[] = [];
  const holders: number[] = [];
  const own: boolean[] = [];
  const seen = new Set<object>();
  const todo: [unknown, number][] = [[value, -1]];
  while (todo.length > 0) {
    const [item, holder] = todo.pop()!;
    if (item instanceof ExactNumber) {
      if (holder >= 0) own[holder] = true;
      continue;
    }
    if (typeof item !== "object" || item === null || seen.has(item)) continue;
    seen.add(item);
    const index = nodes.push(item) - 1;
    holders.push(holder);
    own.push(item instanceof Map);
    for (const member of membersOf(item)) todo.push([member, index]);
  }
  const found = new Set<object>();
  for (let index = nodes.length - 1; index >= 0; index--) {
    if (!own[index]) continue;
    found.add(nodes[index]);
    if (holders[index] >= 0) own[holders[index]] = true;
  }
  return found;
}

// True when a value holds a number anywhere: only then can reading it with
// the engine's JSON.parse have lost digits.
export function holdsNumber(value: unknown): boolean {
  return holdsAny(value, (item) => typeof item === "number");
}

// One object or list being written by jsonText: its members' texts so far,
// and those still to write.
interface Open {
  list: boolean;
  at: string;
  members: [string, unknown][];
  next: number;
  written: string[];
}

// The JSON text of a value at the depth `indent`, laid out as
// JSON.stringify(value, null, gap) lays it out, with exact numbers written as
// their source text and Maps as objects in their order. Undefined where
// JSON.stringify writes nothing. Each part is written once and without
// recursion, so the time grows with the text, however deep the value.
export function jsonText(value: unknown, indent = "", gap = ""): string | undefined {
  if (value instanceof ExactNumber) return value.text;
  const holders = ownFormHolders(value);
  return writeJson(value, indent, gap, (item) => holders.has(item));
}

/**
 * The compact JSON text of a value, as jsonText writes it, with every list
 * and object written here rather than by the engine, whose writer recurses:
 * for a value stored before there was a limit to its depth.
 */
export function deepJsonText(value: unknown): string | undefined {
  return writeJson(value, "", "", (item) => typeof (item as { toJSON?: unknown }).toJSON !== "function");
}

// jsonText's writer, writing the objects and lists that `own` accepts member
// by member and leaving the rest to the engine.
function writeJson(value: unknown, indent: string, gap: string, own: (item: object) => boolean): string | undefined {
  if (value instanceof ExactNumber) return value.text;
  const colon = gap === "" ? ":" : ": ";
  const plain = (item: unknown, at: string) => {
    const text = item instanceof ExactNumber ? item.text : JSON.stringify(item, null, gap);
    return at === "" || text === undefined ? text : text.replaceAll("\n", `\n${at}`);
  };
  const open = (item: object, at: string): Open => {
    const list = Array.isArray(item);
    const members: [string, unknown][] = list
      ? item.map((member, index) => [String(index), member])
      : item instanceof Map
        ? [...item.entries()].map(([name, member]) => [String(name), member])
        : Object.entries(item);
    return { list, at, members, next: 0, written: [] };
  };
  const close = ({ list, at, written }: Open): string => {
    if (written.length === 0) return list ? "[]" : "{}";
    const inner = at + gap;
    const [start, end] = list ? ["[", "]"] : ["{", "}"];
    if (gap === "") return `${start}${written.join(",")}${end}`;
    return `${start}\n${inner}${written.join(`,\n${inner}`)}\n${at}${end}`;
  };
  const isHolder = (item: unknown): item is object => typeof item === "object" && item !== null && own(item);
  if (!isHolder(value)) return plain(value, indent);
  const stack: Open[] = [open(value, indent)];
  // The text of the member that finished last, handed to the one holding it.
  let done: string | undefined;
  let finished = false;
  for (;;) {
    const top = stack[stack.length - 1];
    if (finished) {
      finished = false;
      const [name] = top.members[top.next - 1];
      if (top.list) top.written.push(done ?? "null");
      else if (done !== undefined) top.written.push(`${JSON.stringify(name)}${colon}${done}`);
    }
    if (top.next < top.members.length) {
      const [name, member] = top.members[top.next++];
      if (isHolder(member)) {
        stack.push(open(member, top.at + gap));
        continue;
      }
      const text = plain(member, top.at + gap);
      if (top.list) top.written.push(text ?? "null");
      else if (text !== undefined) top.written.push(`${JSON.stringify(name)}${colon}${text}`);
      continue;
    }
    stack.pop();
    done = close(top);
    if (stack.length === 0) return done;
    finished = true;
  }
}

// A value's text as the user sees it and substitution inserts it: text
// itself, anything else its JSON text.
export function variableText(value: unknown): string {
  if (typeof value === "string") return value;
  try {
    const text = jsonText(value);
    if (text !== undefined && !(typeof value === "number" && !Number.isFinite(value))) return text;
  } catch {
    // A value that JSON cannot write (a BigInt, a value holding itself).
  }
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

// Empty text, 0, false and null (and NaN, undefined) substitute to nothing:
// their placeholder stays as typed. An exact number is zero only as "-0".
export function isBlankVariable(value: unknown): boolean {
  if (value instanceof ExactNumber) return NEGATIVE_ZERO.test(value.text);
  return !value;
}

// The value a script's env.get answers: exact numbers become their text,
// since a script's number would lose the digits they were kept for, except
// negative zero, which a script's number holds; objects kept as Maps become
// plain objects again.
export function scriptValue(value: unknown): unknown {
  const holders = ownFormHolders(value);
  const given = (item: unknown): unknown => {
    if (item instanceof ExactNumber) return NEGATIVE_ZERO.test(item.text) ? -0 : item.text;
    if (typeof item !== "object" || item === null || !holders.has(item)) return item;
    if (Array.isArray(item)) return item.map(given);
    const entries = item instanceof Map ? [...item] : Object.entries(item as Record<string, unknown>);
    return Object.fromEntries(entries.map(([name, member]) => [name, given(member)]));
  };
  return given(value);
}
