import { deepFreeze, request } from "../test/builders";
import type { KeyValue } from "./records";
import { addKeyValuePair, removeKeyValuePair, removeRow, updateKeyValuePair } from "./keyValueRows";

const row = (key: string, value = "", enabled = true): KeyValue => ({ key, value, enabled });
const blank = row("");

describe("row operations", () => {
  it.each([
    ["the only row leaves one blank, enabled row", [row("a", "1", false)], 0, [blank]],
    ["the second of three keeps the first and third in order", [row("a"), row("b"), row("c")], 1, [row("a"), row("c")]],
    ["the last row keeps the others", [row("a"), row("b")], 1, [row("a")]],
  ])("removing %s", (_name, rows, index, expected) => {
    expect(removeRow(deepFreeze(rows), index)).toEqual(expected);
  });

  it.each([-1, 3, 1.5])("keeps the list when position %s names no row", (index) => {
    const rows = [row("a"), row("b"), row("c")];
    expect(removeRow(rows, index)).toBe(rows);
    const edited = request({ params: rows });
    expect(updateKeyValuePair(edited, "params", index, "key", "x")).toBe(edited);
  });

  it.each([
    ["key", "token"],
    ["value", "{{secret}}"],
    ["enabled", false],
  ] as const)("sets %s of one row in a copy, keeping the record's other fields", (field, value) => {
    const before = deepFreeze(request({ id: "r1", name: "Saved", headers: [row("A", "1"), row("B", "2")] }));
    const after = updateKeyValuePair(before, "headers", 1, field, value);
    expect(after.headers).toEqual([row("A", "1"), { ...row("B", "2"), [field]: value }]);
    expect({ ...after, headers: before.headers }).toEqual(before);
  });

  it("appends a blank row, also to an empty list", () => {
    const before = deepFreeze(request({ params: [] }));
    expect(addKeyValuePair(before, "params").params).toEqual([blank]);
    expect(addKeyValuePair(before, "params").formData).toBe(before.formData);
  });

  it("changes only the list it is given", () => {
    const before = deepFreeze(request({ formData: [row("f")], urlEncoded: [row("u")] }));
    const after = removeKeyValuePair(before, "formData", 0);
    expect(after.formData).toEqual([blank]);
    expect(after.urlEncoded).toBe(before.urlEncoded);
  });

  it("treats a list the record lacks as empty", () => {
    const { params: _dropped, ...rest } = request();
    expect(addKeyValuePair(rest, "params").params).toEqual([blank]);
    expect(removeKeyValuePair(rest, "params", 0)).toBe(rest);
  });
});
