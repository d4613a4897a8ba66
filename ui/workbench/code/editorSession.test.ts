import { redoDepth, undo, undoDepth } from "@codemirror/commands";
import { foldEffect, foldedRanges, language } from "@codemirror/language";
import { openSearchPanel } from "@codemirror/search";
import type { EditorView } from "@codemirror/view";
import { LongText } from "../../store/longText";
import { EditorSession, type EditorText } from "./editorSession";
import { HEAD_CHARS, pieceEnd, type PieceScheduler } from "./pieces";
import type { Settings } from "./setup";
import "./testing";

// Slices run when the test says so, each as long as the budget allows.
function heldSlices() {
  const queue: (() => void)[] = [];
  let clock = 0;
  const scheduler: PieceScheduler = {
    later(callback) {
      queue.push(callback);
      return () => {
        const at = queue.indexOf(callback);
        if (at >= 0) queue.splice(at, 1);
      };
    },
    now: () => clock++,
  };
  const runAll = () => {
    while (queue.length > 0) queue.shift()!();
  };
  return { scheduler, runAll, waiting: () => queue.length };
}

const SETTINGS: Settings = { mode: "text", readOnly: false, fontSize: 13, verticalPadding: 20 };

async function start(text: EditorText, settings: Partial<Settings> = {}) {
  const parent = document.createElement("div");
  document.body.appendChild(parent);
  const slices = heldSlices();
  const edits: string[] = [];
  const session = new EditorSession(
    parent,
    text,
    { ...SETTINGS, ...settings },
    (edited) => edits.push(edited),
    slices.scheduler,
  );
  const view = session.view;
  // Once it has measured itself, as on the page: a new text may then go in
  // place.
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return { session, view, slices, edits, parent };
}

const LONG = Array.from({ length: 6000 }, (_, i) => `  "key${i}": "value of line ${i}",\n`).join("");
const OTHER_LONG = LONG.replaceAll("value", "other");
// Pieces each ending after a line break, whose join is long.
const CUT = pieceEnd(LONG, 0, 40_000);
const PIECE_LIST = [LONG.slice(0, CUT), LONG.slice(CUT), OTHER_LONG];
const PIECES = LongText.ofPieces(PIECE_LIST);
const JOINED = PIECE_LIST.join("");
const headOf = (text: string) => text.slice(0, pieceEnd(text, 0, HEAD_CHARS));

type Step =
  | ["show", EditorText]
  // The user replaces the whole text, as typing or pasting would.
  | ["type", string]
  | ["select", number]
  | ["configure", Partial<Settings>]
  // The slices that build a long text run.
  | ["slices"];

interface Seen {
  doc: string;
  readOnly: boolean;
  edits?: string[];
  cursor?: number;
}

describe("EditorSession", () => {
  beforeAll(() => {
    expect(LONG.length).toBeGreaterThan(HEAD_CHARS);
    expect(PIECE_LIST.every((piece) => piece.endsWith("\n"))).toBe(true);
  });

  it.each<[string, EditorText, Step[], Seen]>([
    ["shows a short text whole and editable", "abc", [], { doc: "abc", readOnly: false }],
    ["shows a long text's head, read-only, while the rest is built", LONG, [], { doc: headOf(LONG), readOnly: true }],
    ["shows a long text whole and editable once its slices ran", LONG, [["slices"]], { doc: LONG, readOnly: false }],
    ["takes a long text in pieces", PIECES, [["slices"]], { doc: JOINED, readOnly: false }],
    [
      "drops a long text still being built when a short one comes",
      LONG,
      [["show", "small"], ["slices"]],
      { doc: "small", readOnly: false },
    ],
    [
      "builds only the last of two long texts",
      LONG,
      [["show", OTHER_LONG], ["slices"]],
      { doc: OTHER_LONG, readOnly: false },
    ],
    [
      "keeps a long text read-only until whole, whatever settings come meanwhile",
      LONG,
      [["configure", { mode: "json" }]],
      { doc: headOf(LONG), readOnly: true },
    ],
    [
      "makes a whole text read-only when that was asked while it was built",
      LONG,
      [["configure", { readOnly: true }], ["slices"]],
      { doc: LONG, readOnly: true },
    ],
    [
      "reports the user's edits, and takes their echo for what it shows",
      "ab",
      [
        ["type", "abc"],
        ["select", 1],
        ["show", "abc"],
      ],
      { doc: "abc", readOnly: false, edits: ["abc"], cursor: 1 },
    ],
    [
      "shows a text that differs from the user's edit",
      "ab",
      [
        ["type", "abc"],
        ["select", 1],
        ["show", "ab"],
      ],
      { doc: "ab", readOnly: false, edits: ["abc"], cursor: 0 },
    ],
    [
      "tells pieces by themselves: the same pieces again are not shown anew",
      PIECES,
      [["slices"], ["select", 5], ["show", PIECES]],
      { doc: JOINED, readOnly: false, cursor: 5 },
    ],
    [
      "does not show anew a text equal to the join of the pieces shown",
      PIECES,
      [["slices"], ["select", 5], ["show", JOINED]],
      { doc: JOINED, readOnly: false, cursor: 5 },
    ],
    [
      "shows new pieces of the same text anew",
      PIECES,
      [["slices"], ["select", 5], ["show", LongText.ofPieces(PIECE_LIST)], ["slices"]],
      { doc: JOINED, readOnly: false, cursor: 0 },
    ],
    [
      "shows a text that goes on past the join of the pieces shown",
      PIECES,
      [["slices"], ["show", JOINED + "more"], ["slices"]],
      { doc: JOINED + "more", readOnly: false },
    ],
    [
      "shows a text as long as the join of the pieces shown that differs from it",
      PIECES,
      [["slices"], ["show", JOINED.replace("line 7", "line X")], ["slices"]],
      { doc: JOINED.replace("line 7", "line X"), readOnly: false },
    ],
    ["shows a text in place of pieces", PIECES, [["slices"], ["show", "other"]], { doc: "other", readOnly: false }],
  ])("%s", async (_name, first, steps, seen) => {
    const { session, view, slices, edits } = await start(first);
    for (const step of steps) {
      if (step[0] === "show") session.show(step[1]);
      else if (step[0] === "type")
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: step[1] }, userEvent: "input.type" });
      else if (step[0] === "select") view.dispatch({ selection: { anchor: step[1] } });
      else if (step[0] === "configure") session.configure({ ...SETTINGS, ...step[1] });
      else slices.runAll();
    }
    expect(view.state.doc.toString()).toBe(seen.doc);
    expect(view.state.readOnly).toBe(seen.readOnly);
    expect(edits).toEqual(seen.edits ?? []);
    if (seen.cursor !== undefined) expect(view.state.selection.main.head).toBe(seen.cursor);
  });

  // Each adds something to the state that a new text must not keep: the new
  // text differs only where the user did not touch it, so a change in place
  // would keep it.
  it.each<[string, (view: EditorView) => void]>([
    ["an undo step", (view) => view.dispatch({ changes: { from: view.state.doc.length, insert: " " } })],
    [
      "a redo step",
      (view) => {
        view.dispatch({ changes: { from: view.state.doc.length, insert: " " } });
        undo(view);
      },
    ],
    ["a fold", (view) => view.dispatch({ effects: foldEffect.of({ from: 10, to: 18 }) })],
    ["the search panel", (view) => openSearchPanel(view)],
  ])("shows a new text without %s of the last", async (_name, add) => {
    const { session, view } = await start('{\n  "a": [\n    1\n  ]\n}', { mode: "json" });
    add(view);
    const next = view.state.doc.toString().replace('"a"', '"b"');
    session.show(next);
    expect(view.state.doc.toString()).toBe(next);
    expect([undoDepth(view.state), redoDepth(view.state), foldedRanges(view.state).size]).toEqual([0, 0, 0]);
    expect(view.dom.querySelector(".cm-search")).toBeNull();
    expect(view.state.facet(language)?.name).toBe("json");
  });

  it("makes the state of a new text with the settings it comes with", async () => {
    const { session, view } = await start("x");
    // An undo step: the text cannot go in place.
    view.dispatch({ changes: { from: 1, insert: "y" } });
    const dispatch = vi.spyOn(view, "dispatch");
    session.show("<p>z</p>", { ...SETTINGS, mode: "html" });
    expect(view.state.facet(language)?.name).toBe("html");
    session.configure({ ...SETTINGS, mode: "html" });
    expect(dispatch).not.toHaveBeenCalled();
  });

  it("takes new settings, and the ones it has without a change", async () => {
    const { session, view } = await start("<p>x</p>");
    const dispatch = vi.spyOn(view, "dispatch");
    session.configure(SETTINGS);
    expect(dispatch).not.toHaveBeenCalled();
    session.configure({ ...SETTINGS, mode: "html" });
    expect(view.state.facet(language)?.name).toBe("html");
    expect(view.state.doc.toString()).toBe("<p>x</p>");
  });

  it("once disposed, leaves its host and stops building a long text", async () => {
    const { session, view, slices, parent } = await start(LONG);
    expect(slices.waiting()).toBe(1);
    session.dispose();
    expect(slices.waiting()).toBe(0);
    expect(parent.contains(view.dom)).toBe(false);
    session.show("later");
    session.configure({ ...SETTINGS, mode: "json" });
    session.dispose();
    expect(view.state.doc.toString()).toBe(headOf(LONG));
  });

  it("selects in a whole text at once, in a long one once it is whole, and forgets it for a new text", async () => {
    const { session, view, slices, edits } = await start("abc\ndef\n");
    session.select(4, 7);
    expect([view.state.selection.main.anchor, view.state.selection.main.head]).toEqual([4, 7]);

    const far = LONG.length - 5;
    session.show(LONG);
    expect(session.loading).toBe(true);
    session.select(far);
    expect(view.state.selection.main.head).toBe(0);
    slices.runAll();
    expect(session.loading).toBe(false);
    expect(view.state.selection.main.head).toBe(far);

    session.show(OTHER_LONG);
    session.select(far);
    session.show("short");
    slices.runAll();
    expect(view.state.doc.toString()).toBe("short");
    expect(view.state.selection.main.head).toBe(0);
    expect(edits).toEqual([]);
    expect(() => session.select(99)).toThrow(RangeError);
  });
});
