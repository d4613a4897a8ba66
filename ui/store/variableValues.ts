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
// back to the same value, else the text itself.
export function readNumber(text: string): number | ExactNumber {
  const value = Number(text);
  if (Number.isFinite(value) && significand(String(value)) === significand(text)) return value;
  return new ExactNumber(text);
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
    for (const item of Object.values(next)) todo.push(item);
  }
  return false;
}

export function holdsExactNumber(value: unknown): boolean {
  return holdsAny(value, (item) => item instanceof ExactNumber);
}

// True when a value holds a number anywhere: only then can reading it with
// the engine's JSON.parse have lost digits.
export function holdsNumber(value: unknown): boolean {
  return holdsAny(value, (item) => typeof item === "number");
}

// The JSON text of a value at the depth `indent`, laid out as
// JSON.stringify(value, null, gap) lays it out, with exact numbers written as
// their source text. Undefined where JSON.stringify writes nothing.
export function jsonText(value: unknown, indent = "", gap = ""): string | undefined {
  if (!holdsExactNumber(value)) {
    const text = JSON.stringify(value, null, gap);
    return indent === "" || text === undefined ? text : text.replaceAll("\n", `\n${indent}`);
  }
  if (value instanceof ExactNumber) return value.text;
  const inner = indent + gap;
  const open = gap === "" ? "" : `\n${inner}`;
  const close = gap === "" ? "" : `\n${indent}`;
  const join = gap === "" ? "," : `,\n${inner}`;
  if (Array.isArray(value)) {
    if (value.length === 0) return "[]";
    return `[${open}${value.map((item) => jsonText(item, inner, gap) ?? "null").join(join)}${close}]`;
  }
  const members: string[] = [];
  for (const [name, member] of Object.entries(value as Record<string, unknown>)) {
    const text = jsonText(member, inner, gap);
    if (text !== undefined) members.push(`${JSON.stringify(name)}${gap === "" ? ":" : ": "}${text}`);
  }
  return members.length === 0 ? "{}" : `{${open}${members.join(join)}${close}}`;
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
// their placeholder stays as typed. An exact number is never zero.
export function isBlankVariable(value: unknown): boolean {
  return !value;
}

// The value a script's env.get answers: exact numbers become their text,
// since a script's number would lose the digits they were kept for.
export function scriptValue(value: unknown): unknown {
  if (!holdsExactNumber(value)) return value;
  if (value instanceof ExactNumber) return value.text;
  if (Array.isArray(value)) return value.map(scriptValue);
  return Object.fromEntries(
    Object.entries(value as Record<string, unknown>).map(([name, v]) => [name, scriptValue(v)]),
  );
}
