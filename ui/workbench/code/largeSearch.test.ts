import { openSearchPanel, search, searchKeymap, SearchQuery, setSearchQuery } from "@codemirror/search";
import { EditorSelection, EditorState } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import { largeSearch, LARGE_SEARCH_FROM, searchScheduler, searchText } from "./largeSearch";
import type { PieceScheduler } from "./pieces";
import "./testing";

// Slices run when the test says so, each of one window: a window's work
// takes longer than a slice's budget.
function heldFrames() {
  const queue: (() => void)[] = [];
  let clock = 0;
  const scheduler: PieceScheduler = {
    later(callback) {
      queue.push(callback);
      return () => queue.splice(queue.indexOf(callback) >>> 0, 1);
    },
    now: () => (clock += 100),
  };
  const frame = () => {
    queue.shift()?.();
  };
  const runAll = () => {
    while (queue.length > 0) frame();
  };
  return { scheduler, frame, runAll, waiting: () => queue.length };
}

// A long text in pieces of lines, with a few marked lines in it.
const LINE = '  "name": "Item number 1234 with a short description",\n';
function longText(lines: number, marked: number[]) {
  const all = Array.from({ length: lines }, (_, i) => (marked.includes(i) ? `  "needle": ${i},\n` : LINE));
  const pieces: string[] = [];
  for (let i = 0; i < all.length; i += 5000) pieces.push(all.slice(i, i + 5000).join(""));
  return pieces;
}

function start(pieces: string[]) {
  const frames = heldFrames();
  const parent = document.body.appendChild(document.createElement("div"));
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: pieces.join(""),
      extensions: [
        search(),
        keymap.of(searchKeymap),
        largeSearch,
        searchText.of(() => pieces),
        searchScheduler.of(frames.scheduler),
      ],
    }),
  });
  openSearchPanel(view);
  const field = view.dom.querySelector<HTMLInputElement>(".cm-search [main-field]")!;
  field.focus();
  const find = (spec: ConstructorParameters<typeof SearchQuery>[0]) => {
    field.value = spec.search;
    view.dispatch({ effects: setSearchQuery.of(new SearchQuery(spec)) });
  };
  const press = (key: string, shiftKey = false) =>
    field.dispatchEvent(
      new KeyboardEvent("keydown", {
        key,
        keyCode: key === "Enter" ? 13 : 27,
        shiftKey,
        bubbles: true,
        cancelable: true,
      }),
    );
  const click = (name: string) => view.dom.querySelector<HTMLButtonElement>(`.cm-search button[name=${name}]`)!.click();
  const selected = () => view.state.sliceDoc(view.state.selection.main.from, view.state.selection.main.to);
  const progress = () => view.dom.querySelector(".cm-search-progress")?.textContent ?? null;
  return { view, frames, find, press, click, selected, progress, end: () => (view.destroy(), parent.remove()) };
}

describe("searching a large document", () => {
  const pieces = longText(40000, [30000, 39000]);
  const at = (line: number) => pieces.join("").indexOf(`needle": ${line},`);

  it("moves the selection to the match after frames, not at the press of Enter", () => {
    const s = start(pieces);
    expect(s.view.state.doc.length).toBeGreaterThan(LARGE_SEARCH_FROM * 4);
    s.find({ search: "NEEDLE" });
    s.press("Enter");
    expect(s.view.state.selection.main.head).toBe(0);
    expect(s.frames.waiting()).toBe(1);
    s.frames.runAll();
    expect(s.view.state.selection.main).toMatchObject({ from: at(30000), to: at(30000) + 6 });
    expect(s.progress()).toBeNull();
    s.end();
  });

  it("takes each press in turn, wraps around, and goes back with Shift+Enter and the buttons", () => {
    const s = start(pieces);
    s.find({ search: "needle" });
    s.press("Enter");
    s.press("Enter");
    s.press("Enter");
    s.frames.runAll();
    // Past the last match, the first again.
    expect(s.view.state.selection.main.from).toBe(at(30000));
    s.press("Enter", true);
    s.frames.runAll();
    expect(s.view.state.selection.main.from).toBe(at(39000));
    s.click("prev");
    s.frames.runAll();
    expect(s.view.state.selection.main.from).toBe(at(30000));
    s.click("next");
    s.frames.runAll();
    expect(s.view.state.selection.main.from).toBe(at(39000));
    s.end();
  });

  it("matches a pattern as the editor does, and leaves the selection where it was when nothing matches", () => {
    const s = start(pieces);
    s.find({ search: '^  "n\\w+": 39\\d+,$', regexp: true });
    s.press("Enter");
    s.frames.runAll();
    expect(s.selected()).toBe('  "needle": 39000,');
    s.find({ search: "no such text" });
    s.press("Enter");
    for (let i = 0; i < 4; i++) s.frames.frame();
    // A search that takes a while says how far it got.
    expect(s.progress()).toMatch(/^Searching \d+%$/);
    expect(s.view.dom.querySelector(".cm-search")!.getAttribute("aria-busy")).toBe("true");
    s.frames.runAll();
    expect(s.selected()).toBe('  "needle": 39000,');
    expect(s.progress()).toBeNull();
    expect(s.view.dom.querySelector(".cm-search")!.hasAttribute("aria-busy")).toBe(false);
    s.end();
  });

  it("stops when the query changes or the panel closes", () => {
    const s = start(pieces);
    s.find({ search: "needle" });
    s.press("Enter");
    s.frames.frame();
    s.find({ search: "needle", caseSensitive: true });
    s.frames.runAll();
    expect(s.view.state.selection.main.head).toBe(0);
    s.press("Enter");
    s.press("Escape");
    s.frames.runAll();
    expect(s.view.state.selection.main.head).toBe(0);
    s.end();
  });

  it("searches a document that grew meanwhile anew, as the end of a long text comes in", () => {
    const s = start(pieces.slice(0, 6));
    s.find({ search: "needle" });
    s.press("Enter");
    s.frames.frame();
    s.view.dispatch({ changes: { from: s.view.state.doc.length, insert: pieces.slice(6).join("") } });
    s.frames.runAll();
    expect(s.view.state.selection.main.from).toBe(at(30000));
    s.end();
  });

  it("leaves a small document to the editor's own search, which moves at once", () => {
    const s = start(longText(100, [50]));
    s.view.dispatch({ selection: EditorSelection.cursor(0) });
    s.find({ search: "needle" });
    s.press("Enter");
    expect(s.selected()).toBe("needle");
    expect(s.frames.waiting()).toBe(0);
    s.end();
  });
});
