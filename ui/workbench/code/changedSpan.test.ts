import { changedSpan } from "./changedSpan";

const apply = (old: string, span: ReturnType<typeof changedSpan>) =>
  old.slice(0, span.from) + span.insert + old.slice(span.to);

describe("changedSpan", () => {
  it.each<[string, string, string, { from: number; to: number; insert: string }]>([
    [
      "one line of many",
      '{\n  "answer": 1,\n  "name": "x"\n}',
      '{\n  "answer": 2,\n  "name": "x"\n}',
      { from: 14, to: 15, insert: "2" },
    ],
    ["the same text", "abc", "abc", { from: 3, to: 3, insert: "" }],
    ["a longer text", "ab", "abab", { from: 2, to: 2, insert: "ab" }],
    ["a shorter text", "abab", "ab", { from: 2, to: 4, insert: "" }],
    ["a repeat that could match either way", "aaa", "aa", { from: 2, to: 3, insert: "" }],
    ["nothing in common", "abc", "xyz", { from: 0, to: 3, insert: "xyz" }],
    ["from empty", "", "abc", { from: 0, to: 0, insert: "abc" }],
    ["to empty", "abc", "", { from: 0, to: 3, insert: "" }],
    ["carriage returns, whole", "a\nb", "a\r\nb", { from: 0, to: 3, insert: "a\r\nb" }],
  ])("%s", (_name, old, text, span) => {
    expect(changedSpan(old, text)).toEqual(span);
    if (!text.includes("\r")) expect(apply(old, changedSpan(old, text))).toBe(text);
  });
});
