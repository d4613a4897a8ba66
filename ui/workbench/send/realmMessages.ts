// Reads what a user script's worker sends back. The realm's own code posts
// well-formed messages, but the script shares its worker and can post
// anything itself, so every message is read here as input from outside.
// Whatever passes ends up in the project list, which is written as JSON:
// a value JSON cannot write (a BigInt, a value holding itself) would make
// every later write of that list throw.
import type { Request } from "../../store/records";
import { shapedRequest, shapedResponse } from "../../store/recordShape";
import { megabytes, STORAGE_QUOTA_BYTES } from "../../store/persist";
import { storedBytes } from "../../store/storage";
import { VALUE_DEPTH_LIMIT } from "../../store/valueDepth";
import { jsonText } from "../../store/variableValues";

// The stored list's own limit: what a script hands back may nest as deep as
// a value an import may hold.
export { VALUE_DEPTH_LIMIT };

// Counts every visit, so a small value that shares its parts many times
// over cannot stand for a text too large to write.
export const VALUE_COUNT_LIMIT = 1_000_000;

export interface ValueLimits {
  depth: number;
  count: number;
}

const LIMITS: ValueLimits = { depth: VALUE_DEPTH_LIMIT, count: VALUE_COUNT_LIMIT };

export type Copied = { ok: true; value: unknown } | { ok: false; reason: string };

function withArticle(name: string): string {
  return /^[AEIO]/.test(name) ? `an ${name}` : `a ${name}`;
}

/**
 * A copy of a value from a script, made of what JSON keeps as it is: null,
 * true and false, finite numbers, text, lists and plain objects. As in JSON,
 * a member that is undefined is left out and a hole or undefined in a list
 * becomes null, so the value held now is the one read back after a restart.
 * Anything else is refused with the reason: a BigInt, a value holding
 * itself, a number that is not finite, and the objects structured cloning
 * lets through but JSON would turn into {} or text (a Map, a Set, a Date, a
 * RegExp, a typed array, a boxed primitive, an Error...). A top-level
 * undefined stays undefined. Never throws.
 */
export function storableCopy(value: unknown, limits: ValueLimits = LIMITS): Copied {
  const holders = new Set<object>();
  let visits = 0;
  let refusal: string | null = null;

  const refuse = (reason: string) => {
    refusal ??= reason;
    return undefined;
  };

  const copy = (item: unknown, depth: number): unknown => {
    if (refusal !== null) return undefined;
    if (++visits > limits.count) return refuse(`more than ${limits.count} values`);
    switch (typeof item) {
      case "string":
      case "boolean":
      case "undefined":
        return item;
      case "number":
        return Number.isFinite(item) ? item : refuse(`a number that is not finite (${String(item)})`);
      case "bigint":
        return refuse("a BigInt");
      case "symbol":
        return refuse("a symbol");
      case "function":
        return refuse("a function");
    }
    if (item === null) return null;
    const object = item as object;
    if (depth >= limits.depth) return refuse(`values nested deeper than ${limits.depth} levels`);
    if (holders.has(object)) return refuse("a value that holds itself");
    const isList = Array.isArray(object);
    const tag = Object.prototype.toString.call(object).slice(8, -1);
    if (!isList && tag !== "Object") return refuse(withArticle(tag));
    holders.add(object);
    let result: unknown;
    if (isList) {
      const list = object as unknown[];
      const out: unknown[] = [];
      for (let i = 0; i < list.length && refusal === null; i++) {
        // A hole reads as undefined, which JSON writes as null.
        const member = copy(list[i], depth + 1);
        out.push(member === undefined ? null : member);
      }
      result = out;
    } else {
      const source = object as Record<string, unknown>;
      const out: Record<string, unknown> = {};
      for (const key of Object.keys(source)) {
        if (refusal !== null) break;
        const member = copy(source[key], depth + 1);
        if (member === undefined) continue;
        // A key named "__proto__" stays a key and never sets the prototype.
        if (key === "__proto__") {
          Object.defineProperty(out, key, { value: member, enumerable: true, writable: true, configurable: true });
        } else {
          out[key] = member;
        }
      }
      result = out;
    }
    holders.delete(object);
    return result;
  };

  try {
    const result = copy(value, 0);
    return refusal === null ? { ok: true, value: result } : { ok: false, reason: refusal };
  } catch (error) {
    // A getter or a proxy cannot come through structured cloning; should
    // anything still throw while being read, it is not kept.
    return { ok: false, reason: `a value that cannot be read (${String(error)})` };
  }
}

// Why a variable could never be stored for its size, or null: alone it
// would take more than local storage holds in all.
function tooLargeToStore(name: string, value: unknown): string | null {
  const text = jsonText(value);
  if (text === undefined) return null;
  const bytes = storedBytes(`${JSON.stringify(name)}:${text}`);
  if (bytes <= STORAGE_QUOTA_BYTES) return null;
  return `it takes ${megabytes(bytes)}, more than the ${megabytes(STORAGE_QUOTA_BYTES)} local storage holds in all`;
}

export type RealmMessage =
  | { type: "start" }
  | { type: "set"; name: string; value: unknown }
  | { type: "done"; req: Request | null; res: unknown; error: string | null };

export type ReadMessage = { ok: true; message: RealmMessage } | { ok: false; text: string };

const notUnderstood = (what: string): ReadMessage => ({
  ok: false,
  text: `Error: The script sent a message that is not understood (${what})`,
});

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/**
 * One message from a script's worker, checked for its shape and with every
 * value replaced by its storable copy; or the failure text the run ends
 * with, for a message that nothing of may be applied. Never throws.
 */
export function readRealmMessage(data: unknown): ReadMessage {
  try {
    if (!isRecord(data)) return notUnderstood(data === null ? "null" : Array.isArray(data) ? "a list" : typeof data);
    const { type } = data;
    if (type === "start") return { ok: true, message: { type } };
    if (type === "set") {
      if (typeof data.name !== "string") return notUnderstood("a variable name that is not text");
      const value = storableCopy(data.value);
      if (!value.ok) {
        return { ok: false, text: `TypeError: The value for ${data.name} cannot be stored: it holds ${value.reason}` };
      }
      const size = tooLargeToStore(data.name, value.value);
      if (size !== null) return { ok: false, text: `TypeError: The value for ${data.name} cannot be stored: ${size}` };
      return { ok: true, message: { type, name: data.name, value: value.value } };
    }
    if (type === "done") {
      const { error } = data;
      if (error !== null && typeof error !== "string") return notUnderstood("an error that is not text");
      if (data.req !== null && !isRecord(data.req)) return notUnderstood("a request that is not an object");
      if (data.req === null && error === null) return notUnderstood("no request and no error");
      // A reply, when the script had one, stays an object for the send to show.
      if (error === null && data.res !== undefined && !isRecord(data.res)) {
        return notUnderstood("a reply that is not an object");
      }
      const req = storableCopy(data.req);
      if (!req.ok) return { ok: false, text: `TypeError: req cannot be stored: it holds ${req.reason}` };
      const res = storableCopy(data.res);
      if (!res.ok) return { ok: false, text: `TypeError: res cannot be stored: it holds ${res.reason}` };
      // What the script left must have the records' shape, or the editor,
      // the views and the stored request would take it as it is.
      const request = req.value === null ? null : shapedRequest(req.value);
      if (error !== null) {
        // The script's own error is the failure; a request it left out of
        // shape is not kept.
        return { ok: true, message: { type, req: request?.ok ? request.record : null, res: res.value, error } };
      }
      if (request !== null && !request.ok) return { ok: false, text: `TypeError: ${request.fault}` };
      let reply = res.value;
      if (reply !== undefined) {
        const response = shapedResponse(reply);
        if (!response.ok) return { ok: false, text: `TypeError: ${response.fault}` };
        reply = response.record;
      }
      return { ok: true, message: { type, req: request === null ? null : request.record, res: reply, error } };
    }
    return notUnderstood(typeof type === "string" ? `of the kind ${JSON.stringify(type.slice(0, 40))}` : "of no kind");
  } catch {
    // Reading a field of a message cannot throw for cloned data; this keeps
    // that promise for anything else.
    return notUnderstood("unreadable");
  }
}
