import { LongText } from "./longText";

// Records are never changed in place: every operation makes new ones and
// keeps the ones it leaves alone. So what is made from a record (its JSON
// text, the length of that text, where a list's requests lie) may be kept by
// the record for as long as it lives, in a RecordCache. In development builds
// and tests the rule is checked: the records the store hands out, and every
// record something is kept by, are frozen through and through, so that a
// change in place throws where it is made instead of leaving a kept value
// wrong. The page's own build skips the check.
const CHECKED = import.meta.env.DEV;

// Values already frozen through, which a later walk stops at.
const frozenThrough = new WeakSet<object>();

function refuseChange(): never {
  throw new TypeError("a record's Map is never changed in place: make a new one");
}

function freezeMap(map: Map<unknown, unknown>): void {
  for (const name of ["set", "delete", "clear"]) {
    Object.defineProperty(map, name, { value: refuseChange, enumerable: false });
  }
}

// Left as they are: a long text keeps itself frozen, and buffers and
// functions are no records.
function isRecordLike(value: unknown): value is object {
  if (typeof value !== "object" || value === null) return false;
  return !(value instanceof LongText) && !ArrayBuffer.isView(value) && !(value instanceof ArrayBuffer);
}

/**
 * The value, frozen through: every object, list and Map in it (a Map made
 * to refuse changes too). Walks without recursion, so it reaches any depth,
 * and only what it has not frozen before.
 */
export function freezeThrough<T>(value: T): T {
  const todo: unknown[] = [value];
  while (todo.length > 0) {
    const next = todo.pop();
    if (!isRecordLike(next) || frozenThrough.has(next)) continue;
    frozenThrough.add(next);
    if (next instanceof Map) {
      for (const [name, member] of next) todo.push(name, member);
      freezeMap(next);
    } else {
      for (const member of Object.values(next)) todo.push(member);
    }
    Object.freeze(next);
  }
  return value;
}

/** The value, frozen through in development builds and tests; as it is in the page's own build. */
export function frozenInDevelopment<T>(value: T): T {
  return CHECKED ? freezeThrough(value) : value;
}

/**
 * What is made from records, kept by the record and gone with it. A record
 * something is kept by is frozen through in development builds and tests.
 */
export class RecordCache<K extends object, V> {
  #kept = new WeakMap<K, V>();

  get(record: K): V | undefined {
    return this.#kept.get(record);
  }

  set(record: K, value: V): void {
    frozenInDevelopment(record);
    this.#kept.set(record, value);
  }
}
