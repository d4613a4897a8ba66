import { findNext, findPrevious, search, SearchQuery, setSearchQuery } from "@codemirror/search";
import { EditorSelection, EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { PieceText } from "./pieceText";
import { nextMatch, previousMatch, ScanContext, type Match, type Scan } from "./searchScan";
import "./testing";

// Pieces of `size` characters, cut anywhere, as the scan must not care.
const cut = (text: string, size: number) =>
  Array.from({ length: Math.ceil(text.length / size) }, (_, i) => text.slice(i * size, (i + 1) * size));

function runToEnd(scan: Scan): { match: Match | null; windows: number } {
  let windows = 0;
  for (;;) {
    const step = scan.next();
    if (step.done) return { match: step.value, windows };
    windows++;
  }
}

// What the editor's own command does from the cursor at `at`.
function editorsOwn(doc: string, query: SearchQuery, at: number, direction: "next" | "previous"): Match | null {
  const view = new EditorView({ state: EditorState.create({ doc, extensions: search() }) });
  view.dispatch({ effects: setSearchQuery.of(query), selection: EditorSelection.cursor(at) });
  const moved = (direction === "next" ? findNext : findPrevious)(view);
  const { from, to } = view.state.selection.main;
  view.destroy();
  return moved ? { from, to } : null;
}

function scanned(doc: string, query: SearchQuery, at: number, direction: "next" | "previous", pieces: string[]) {
  const state = EditorState.create({ doc, selection: EditorSelection.cursor(at) });
  // Windows of a few characters, so that matches lie across their borders.
  const context = new ScanContext(state, query, new PieceText(pieces), { fast: 16, slow: 8 });
  return runToEnd(direction === "next" ? nextMatch(context, at, at) : previousMatch(context, at, at));
}

const DOC = [
  '{ "Name": "alpha", "name": "Alpha beta",',
  '  "tags": ["alphabet", "beta", "Gamma"], "note": "gamma-ray alpha.",',
  '  "ünïcode": "Straße STRASSE", "nested": { "name": "omega" }',
  "}",
].join("\n");

describe("the search of a large document in windows", () => {
  const queries: [string, ConstructorParameters<typeof SearchQuery>[0]][] = [
    ["plain, any case", { search: "alpha" }],
    ["plain, case matters", { search: "Alpha", caseSensitive: true }],
    ["plain, whole words", { search: "alpha", wholeWord: true }],
    ["plain across a line break", { search: ',\\n  "', literal: false }],
    ["not there", { search: "zeta" }],
    ["pattern", { search: "gam+a", regexp: true }],
    ["pattern, case matters", { search: "[A-Z]\\w+", regexp: true, caseSensitive: true }],
    ["pattern anchored to lines", { search: '^  "\\w+', regexp: true }],
    ["pattern at line ends", { search: '\\w+"?,?$', regexp: true }],
    ["pattern, whole words", { search: "al\\w*", regexp: true, wholeWord: true }],
    ["pattern spanning lines", { search: 'beta",\\s+"tags', regexp: true }],
    ["pattern with a lookahead", { search: "alpha(?=\\.)", regexp: true }],
    ["pattern with a lookbehind", { search: '(?<=")omega', regexp: true }],
    ["pattern that may be empty", { search: "a*", regexp: true }],
    ["pattern not there", { search: "zeta|\\d{3}", regexp: true }],
    ["non-ASCII", { search: "STRASSE" }],
  ];
  const starts = [0, 30, 41, 100, DOC.length - 3, DOC.length];

  it.each(queries)("finds what the editor's own search finds: %s", (_, spec) => {
    const query = new SearchQuery(spec);
    for (const pieces of [[DOC], cut(DOC, 5), cut(DOC, 17)])
      for (const at of starts)
        for (const direction of ["next", "previous"] as const)
          expect({ at, direction, match: scanned(DOC, query, at, direction, pieces).match }).toEqual({
            at,
            direction,
            match: editorsOwn(DOC, query, at, direction),
          });
  });

  it("wraps around to the start, and back from the start to the end", () => {
    const query = new SearchQuery({ search: "omega" });
    const omega = DOC.indexOf("omega");
    expect(scanned(DOC, query, omega + 1, "next", [DOC]).match).toEqual({ from: omega, to: omega + 5 });
    const query2 = new SearchQuery({ search: "alpha" });
    const last = DOC.lastIndexOf("alpha");
    expect(scanned(DOC, query2, 0, "previous", [DOC]).match).toEqual({ from: last, to: last + 5 });
  });

  it("reads the whole text a window at a time when nothing matches", () => {
    const { match, windows } = scanned(DOC, new SearchQuery({ search: "zeta" }), 0, "next", [DOC]);
    expect(match).toBeNull();
    expect(windows).toBeGreaterThanOrEqual(DOC.length / 16);
  });

  it("leaves a document that is not its text position for position to the editor's own cursor", () => {
    // Line breaks of two characters are one in the document.
    const text = "one\r\ntwo\r\nthree two";
    const state = EditorState.create({ doc: text });
    const context = new ScanContext(state, new SearchQuery({ search: "two" }), new PieceText([text]), {
      fast: 16,
      slow: 4,
    });
    expect(runToEnd(nextMatch(context, 5, 5)).match).toEqual({ from: 14, to: 17 });
  });
});

describe("PieceText", () => {
  it("slices across pieces, empty ones among them", () => {
    const text = new PieceText(["ab", "", "cde", "f"]);
    expect(text.length).toBe(6);
    expect([text.slice(0, 6), text.slice(1, 4), text.slice(2, 2), text.slice(4, 99)]).toEqual([
      "abcdef",
      "bcd",
      "",
      "ef",
    ]);
  });
});
