import { isRecord, normalizeKeyValue, normalizeRequest, normalizeResponse, type DropReport } from "./normalize";
import type { ApiResponse, Request } from "./records";

// A record handed back by code the page does not trust (a user script) is
// read by the same normalisers as stored data. Where they would have to drop
// or replace something, the record does not have the shape the views and
// the store rely on, and it is refused with the first such field named,
// instead of being repaired behind the user's back.

export type Shaped<T> = { ok: true; record: T } | { ok: false; fault: string };

type Normalizer = (input: unknown, onDrop: DropReport) => unknown;

function kindOf(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "a list";
  switch (typeof value) {
    case "string":
      return "text";
    case "number":
      return "a number";
    case "boolean":
      return "a boolean";
    case "object":
      return "an object";
    default:
      return typeof value;
  }
}

// Whether `normalize` keeps the value as it stands, up to the conversions
// it makes without loss (a number in a text field becomes its text).
function keeps(normalize: Normalizer, value: unknown): boolean {
  let dropped = false;
  const normal = normalize(value, () => (dropped = true));
  return normal !== null && !dropped;
}

function memberName(name: string): string {
  return /^[A-Za-z_$][\w$]*$/.test(name) ? `.${name}` : `[${JSON.stringify(name)}]`;
}

// Why a list of rows is not one: the list itself, or its first bad row.
function rowsFault(path: string, value: unknown): string {
  if (!Array.isArray(value)) return `${path} must be a list of rows, not ${kindOf(value)}`;
  for (let index = 0; index < value.length; index++) {
    const row: unknown = value[index];
    const at = `${path}[${index}]`;
    if (!isRecord(row)) return `${at} must be a row with a key and a value, not ${kindOf(row)}`;
    for (const field of ["key", "value"]) {
      if (field in row && !keeps(normalizeKeyValue, { [field]: row[field] })) {
        return `${at}.${field} must be text, not ${kindOf(row[field])}`;
      }
    }
  }
  return `${path} must be a list of rows`;
}

const REQUEST_ROWS = new Set(["headers", "params", "formData", "urlEncoded"]);

/** The request as the store keeps it, or why `name` (the request) cannot be kept. Never throws. */
export function shapedRequest(input: unknown, name = "req"): Shaped<Request> {
  if (!isRecord(input)) return { ok: false, fault: `${name} must be an object, not ${kindOf(input)}` };
  let dropped = false;
  const request = normalizeRequest(input, () => (dropped = true))!;
  if (!dropped) return { ok: true, record: request };
  for (const field of Object.keys(input)) {
    if (keeps(normalizeRequest, { [field]: input[field] })) continue;
    const path = `${name}${memberName(field)}`;
    if (REQUEST_ROWS.has(field)) return { ok: false, fault: rowsFault(path, input[field]) };
    return { ok: false, fault: `${path} must be text, not ${kindOf(input[field])}` };
  }
  return { ok: false, fault: `${name} is not a request` };
}

/** The answer as the views show it, or why `name` (the answer) cannot be shown. Never throws. */
export function shapedResponse(input: unknown, name = "res"): Shaped<ApiResponse> {
  if (!isRecord(input)) return { ok: false, fault: `${name} must be an object, not ${kindOf(input)}` };
  let dropped = false;
  const response = normalizeResponse(input, () => (dropped = true))!;
  if (!dropped) return { ok: true, record: response };
  for (const field of Object.keys(input)) {
    if (keeps(normalizeResponse, { [field]: input[field] })) continue;
    const path = `${name}${memberName(field)}`;
    const value = input[field];
    if (field === "status") return { ok: false, fault: `${path} must be a number or text, not ${kindOf(value)}` };
    if (field !== "headers") return { ok: false, fault: `${path} must be text, not ${kindOf(value)}` };
    if (!isRecord(value)) return { ok: false, fault: `${path} must be an object of texts, not ${kindOf(value)}` };
    for (const [header, headerValue] of Object.entries(value)) {
      if (!keeps(normalizeResponse, { headers: { [header]: headerValue } })) {
        return { ok: false, fault: `${path}${memberName(header)} must be text, not ${kindOf(headerValue)}` };
      }
    }
  }
  return { ok: false, fault: `${name} is not an answer` };
}
