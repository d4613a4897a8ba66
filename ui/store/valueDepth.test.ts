import { textDeeperThan, valueDeeperThan } from "./valueDepth";
import { ExactNumber } from "./variableValues";

describe("how deep a value nests", () => {
  it.each<[string, unknown, boolean]>([
    ["text", "x", false],
    ["three levels", { a: [{}] }, false],
    ["four levels", { a: [{ b: [] }] }, true],
    ["a Map counts as a level", new Map([["a", [[]]]]), false],
    ["a Map four levels down", [[[new Map()]]], true],
    ["an exact number is one value", [[new ExactNumber("1")]], false],
  ])("%s, with a limit of 3", (_name, value, deeper) => {
    expect(valueDeeperThan(value, 3)).toBe(deeper);
  });

  it.each([
    ["three levels", '[{"a":[1]}]', false],
    ["four levels", '[{"a":[[1]]}]', true],
    ["brackets inside texts do not count", '[{"a":"[[[[{{{{"}]', false],
    ["nor after an escaped quote", '[["\\"[[[[", "\\\\"]]', false],
    ["closing brackets in a text do not lift the count", '[["]]]]"],[[[1]]]]', true],
  ])("text: %s, with a limit of 3", (_name, text, deeper) => {
    expect(textDeeperThan(text, 3)).toBe(deeper);
  });
});
