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

  it("reads a Map the same way, with non-text values by their truthiness", () => {
    const map = new Map<string, unknown>([
      ["zero", 0],
      ["no", false],
      ["nothing", null],
      ["count", 7],
      ["list", [1, 2]],
    ]);
    expect(substituteVariables("{{zero}}|{{no}}|{{nothing}}|{{count}}|{{list}}", map)).toBe(
      "{{zero}}|{{no}}|{{nothing}}|7|1,2",
    );
  });
});
