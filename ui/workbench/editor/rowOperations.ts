import type { RowField, RowList } from "../../store/keyValueRows";

/** The row operations as `RequestResponsePanel` receives them, bound to the root's request. */
export interface RowOperations {
  updateKeyValuePair(list: RowList, index: number, field: RowField, value: string | boolean): void;
  addKeyValuePair(list: RowList): void;
  removeKeyValuePair(list: RowList, index: number): void;
}
