import { blankRow } from "./records";
import type { KeyValue, Request } from "./records";

export type RowList = "params" | "headers" | "formData" | "urlEncoded";
export type RowField = "key" | "value" | "enabled";

// List operations, shared by the request's lists and the default headers. Each
// returns a new list, or the list itself when the position names no row.

export function updateRow(
  rows: readonly KeyValue[],
  index: number,
  field: RowField,
  value: string | boolean,
): KeyValue[] {
  if (!Number.isInteger(index) || index < 0 || index >= rows.length) return rows as KeyValue[];
  const next = rows.slice();
  next[index] = { ...rows[index], [field]: value };
  return next;
}

export function appendBlankRow(rows: readonly KeyValue[]): KeyValue[] {
  return [...rows, blankRow()];
}

/** Removes one row; a list left empty becomes one blank row. */
export function removeRow(rows: readonly KeyValue[], index: number): KeyValue[] {
  if (!Number.isInteger(index) || index < 0 || index >= rows.length) return rows as KeyValue[];
  const next = rows.filter((_row, position) => position !== index);
  return next.length > 0 ? next : [blankRow()];
}

const NO_ROWS: readonly KeyValue[] = Object.freeze([]);

// Applies a list operation to one of the request's lists; a list the record
// lacks counts as empty, and an operation that changes nothing keeps the record.
function onList(request: Request, list: RowList, change: (rows: readonly KeyValue[]) => KeyValue[]): Request {
  const rows = request[list] ?? NO_ROWS;
  const next = change(rows);
  return next === rows ? request : { ...request, [list]: next };
}

// The root view's row operations on the request being edited, as pure
// functions from one record to the next.

export function updateKeyValuePair(
  request: Request,
  list: RowList,
  index: number,
  field: RowField,
  value: string | boolean,
): Request {
  return onList(request, list, (rows) => updateRow(rows, index, field, value));
}

export function addKeyValuePair(request: Request, list: RowList): Request {
  return onList(request, list, appendBlankRow);
}

export function removeKeyValuePair(request: Request, list: RowList, index: number): Request {
  return onList(request, list, (rows) => removeRow(rows, index));
}
