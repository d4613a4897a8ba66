import { showPreviewLabel, utf8Size } from "./previewGate";

describe("utf8Size", () => {
  it.each([
    ["nothing", [], 0],
    ["ASCII", ["<p>hi</p>"], 9],
    ["two-byte letters", ["é", "ß"], 4],
    ["three-byte letters", ["€ ✓"], 7],
    ["a pair of surrogates", ["a😀b"], 6],
    ["a lone surrogate", ["\ud800x"], 4],
    ["a low surrogate alone", ["\udc00"], 3],
    ["pieces of every kind", ["<b>", "café", "</b>", "😀"], 16],
  ])("counts %s as TextEncoder does", (_name, pieces, bytes) => {
    expect(utf8Size(pieces)).toBe(bytes);
    expect(new TextEncoder().encode(pieces.join("")).length).toBe(bytes);
  });
});

it.each([
  [131_072, "Show preview (128 KB)"],
  [1_048_063, "Show preview (1023 KB)"],
  [1_048_064, "Show preview (1.0 MB)"],
  [10_485_760, "Show preview (10.0 MB)"],
])("names %d bytes in the button as %j", (bytes, label) => {
  expect(showPreviewLabel(bytes)).toBe(label);
});
