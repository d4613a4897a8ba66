import { jsonNestingDepth, NETWORK_JSON_DEPTH_LIMIT, readNetworkJson } from "./networkJson";

describe("the nesting of a JSON text", () => {
  it.each([
    ["a number", "12", 0],
    ["an empty list", "[]", 1],
    ["an object holding a list that holds an object", '{"a":[1,{}]}', 3],
    ["brackets inside a string", '{"t":"[[[{{{"}', 1],
    ["an escaped quote inside a string", '["\\"[[[", []]', 2],
    ["an escaped backslash before the closing quote", '["\\\\", [[]]]', 3],
    ["siblings one after another", "[[],[],[]]", 2],
  ])("%s", (_, text, depth) => {
    expect(jsonNestingDepth(text)).toBe(depth);
  });

  it("stops counting past the limit it is given", () => {
    expect(jsonNestingDepth("[".repeat(1000), 5)).toBe(6);
  });

  it("refuses a text nested past the limit before parsing it, however deep", () => {
    const deep = "[".repeat(200_000) + "]".repeat(200_000);
    const limit = NETWORK_JSON_DEPTH_LIMIT;
    expect(() => readNetworkJson(deep)).toThrow(`the reply nests deeper than ${limit} levels`);
    expect(readNetworkJson("[".repeat(limit) + "]".repeat(limit))).toBeInstanceOf(Array);
    expect(() => readNetworkJson("[1,")).toThrow(SyntaxError);
  });
});
