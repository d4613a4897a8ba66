import { joinClassNames, mergeClasses } from "./classNames";

describe("mergeClasses", () => {
  it.each([
    ["a later height replaces an earlier one", ["h-11 px-6", "h-12"], "px-6 h-12"],
    [
      "different kinds stay side by side",
      ["font-heading font-bold", "text-xs text-primary-foreground"],
      "font-heading font-bold text-xs text-primary-foreground",
    ],
    [
      "state prefixes only conflict with the same prefix",
      ["hover:bg-accent/50 bg-primary", "hover:bg-secondary"],
      "bg-primary hover:bg-secondary",
    ],
    ["the page's animation is replaced by a later one", ["animate-slide-in", "animate-spin"], "animate-spin"],
    [
      "lists and condition maps are joined, falsy entries skipped",
      [["a", false, null, ["b"]], { c: true, d: false }, undefined, ""],
      "a b c",
    ],
  ])("%s", (_label, parts, expected) => {
    expect(mergeClasses(...(parts as Parameters<typeof mergeClasses>))).toBe(expected);
  });
});

describe("joinClassNames", () => {
  it("joins with single blanks and leaves out empty and absent names", () => {
    expect(joinClassNames("a", "", undefined, "b", false, null, "c")).toBe("a b c");
    expect(joinClassNames()).toBe("");
  });
});
