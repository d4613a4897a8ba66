import { ExactNumber } from "../../store/variableValues";
import { substituteVariables } from "./substituteVariables";

// Parsed from JSON as a stored environment is, so "__proto__" is an own key.
const stored = JSON.parse(`{
  "host": "api.test",
  "id": "42",
  "empty": "",
  "nested": "{{id}}",
  "dollar": "$& and $1",
  "constructor": "built",
  "__proto__": "proto-value",
  "a}b": "brace",
  "Case": "upper"
}`) as Record<string, string>;

describe("substituteVariables", () => {
  it.each([
    ["a plain name", "https://{{host}}/x", "https://api.test/x"],
    ["blanks around the name", "{{  id }}", "42"],
    ["two placeholders in one text", "{{host}}/{{id}}", "api.test/42"],
    ["an unknown name stays as typed", "x {{ missing }} y", "x {{ missing }} y"],
    ["an empty value stays as typed", "[{{ empty }}]", "[{{ empty }}]"],
    ["names keep their letter case", "{{case}} {{Case}}", "{{case}} upper"],
    ["an inserted placeholder is not scanned again", "{{nested}}", "{{id}}"],
    ["replacement patterns are inserted literally", "{{dollar}}", "$& and $1"],
    ["member names are plain names", "{{constructor}} {{toString}} {{__proto__}}", "built {{toString}} proto-value"],
    ["four braces alone are no placeholder", "{{}}", "{{}}"],
    ["a single closing brace belongs to the name", "{{a}b}}", "brace"],
    ["the inner text ends at the first closing pair", "{{id}}}}", "42}}"],
    ["a placeholder cannot span lines", "{{ho\nst}} {{id}}", "{{ho\nst}} 42"],
    ["a carriage return also ends the search", "{{id\r}}", "{{id\r}}"],
  ])("%s", (_name, text, expected) => {
    expect(substituteVariables(text, stored)).toBe(expected);
  });

  const looped: Record<string, unknown> = { a: 1 };
  looped.self = looped;

  // A send's own variables: whatever a script stored, kept as it was stored.
  it.each<[string, unknown, string]>([
    ["0 is like an empty value", 0, "{{v}}"],
    ["false is like an empty value", false, "{{v}}"],
    ["null is like an empty value", null, "{{v}}"],
    ["undefined is like a missing one", undefined, "{{v}}"],
    ["true is its word", true, "true"],
    ["a number is its JSON text", -1.5, "-1.5"],
    ["a large number is written out as JSON writes it", 1e21, "1e+21"],
    ["a list is its JSON text", [1, "a", null], '[1,"a",null]'],
    ["an empty list is inserted too", [], "[]"],
    ["an object is its JSON text, texts escaped", { id: 7, q: 'say "hi"' }, '{"id":7,"q":"say \\"hi\\""}'],
    ["a placeholder inside an object is not scanned again", { a: "{{id}}" }, '{"a":"{{id}}"}'],
    ["a number kept as its text keeps every digit", new ExactNumber("12345678901234567890"), "12345678901234567890"],
    ["so does one inside an object", { id: new ExactNumber("12345678901234567890") }, '{"id":12345678901234567890}'],
    ["a value holding itself is inserted without failing", looped, "[object Object]"],
    ["a BigInt is its digits", 12n, "12"],
  ])("%s", (_name, value, expected) => {
    expect(substituteVariables("{{v}}", new Map([["v", value]]))).toBe(expected);
  });
});
