import { redoDepth, undoDepth } from "@codemirror/commands";
import { foldedRanges } from "@codemirror/language";
import { Annotation, Compartment, EditorState, StateEffect, Transaction } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { changedSpan } from "./changedSpan";
import { searchText } from "./largeSearch";
import { browserScheduler, buildRest, HEAD_CHARS, pieceEnd, type PieceScheduler } from "./pieces";
import type { LongText } from "../../store/longText";
import { configured, editing, type Settings } from "./setup";

/**
 * A text to show. A long text is taken in its pieces as they are and told
 * from another by itself, as reading its characters, or comparing it with
 * another of the same length, makes it one flat copy.
 */
export type EditorText = string | LongText;

// Marks the transactions that show a text from outside, which are no edits.
const fromOutside = Annotation.define<boolean>();

type Phase =
  // The whole document is in the editor.
  | { name: "showing" }
  // A long document shows its head while the rest is built in slices between
  // frames; nobody may edit it until it is whole. A selection asked for
  // meanwhile is made once it is.
  | { name: "loading"; stop: () => void; selection: SelectionSpan | null }
  | { name: "disposed" };
type Loading = Extract<Phase, { name: "loading" }>;

interface SelectionSpan {
  anchor: number;
  head: number;
}

function flat(text: EditorText): string {
  return typeof text === "string" ? text : text.flatText();
}

// Whether `long` is `text`, found without joining its pieces.
function joinIs(long: LongText, text: string): boolean {
  if (long.length !== text.length) return false;
  const pieces = long.pieces;
  let at = 0;
  for (const piece of pieces) {
    if (!text.startsWith(piece, at)) return false;
    at += piece.length;
  }
  return true;
}

function sameSettings(a: Settings, b: Settings): boolean {
  return (
    a.mode === b.mode &&
    a.readOnly === b.readOnly &&
    a.fontSize === b.fontSize &&
    a.verticalPadding === b.verticalPadding &&
    a.ariaLabel === b.ariaLabel
  );
}

/**
 * One code editor from its making to its end: it shows texts from outside,
 * builds a long one in slices so that it never holds up the page, takes new
 * settings, and reports the user's own edits through `onEdit`.
 *
 * Code beside the editor (a search over the text, say) reads the document
 * and the selection through `view.state`, and moves the selection with
 * `select`, which also works while a long text is still being built.
 */
export class EditorSession {
  /**
   * The editor itself: `view.state.doc` is the document as far as it is
   * built (all of it unless `loading`), `view.state.selection` the
   * selection. Texts are shown and the selection moved through the session,
   * not by dispatching to the view, which would be taken for the user's edit.
   */
  readonly view: EditorView;
  private phase: Phase = { name: "showing" };
  private settings: Settings;
  private readonly compartments = {
    language: new Compartment(),
    readOnly: new Compartment(),
    size: new Compartment(),
    label: new Compartment(),
  };
  // What the document last held, so that the echo of an edit is not taken
  // for a new text: the text, or null when it is the long text last shown.
  private shownText: string | null;
  private shownLong: LongText | null;
  // The text the document holds, as pieces, for its search.
  private source: { text: string | null; pieces: readonly string[] } = { text: null, pieces: [] };
  // Scrolls back to the top left, where a new document starts out; taken in
  // the editor's first measuring, so that nothing is laid out for it.
  private toStart: ReturnType<EditorView["scrollSnapshot"]> | null = null;
  // Whether anything has added to the editor's setup since its state was
  // made (the search and go-to-line panels do), which a new state would drop.
  private extended = false;

  constructor(
    parent: HTMLElement,
    text: EditorText,
    settings: Settings,
    private readonly onEdit: (text: string) => void,
    private readonly scheduler: PieceScheduler = browserScheduler,
  ) {
    this.settings = settings;
    this.shownText = typeof text === "string" ? text : null;
    this.shownLong = typeof text === "string" ? null : text;
    // Made with its first state, not given it afterwards: a state given to a
    // made editor has it draw itself twice.
    const long = text.length > HEAD_CHARS ? this.longState(text) : null;
    this.view = new EditorView({ parent, state: long?.state ?? this.makeState(flat(text), false) });
    long?.loadRest();
    this.view.requestMeasure({
      read: (measured) =>
        measured.scrollDOM.scrollTop === 0 && measured.scrollDOM.scrollLeft === 0 ? measured.scrollSnapshot() : null,
      write: (snapshot) => {
        this.toStart = snapshot;
      },
    });
  }

  /**
   * Shows a text from outside, unless the document holds it already. A new
   * state for it is made with `settings`, which the view shows along with
   * the text; a text changed in place keeps the settings until `configure`.
   */
  show(text: EditorText, settings: Settings = this.settings): void {
    if (this.phase.name === "disposed" || this.holds(text)) return;
    const wasLoading = this.stopLoading();
    this.shownText = typeof text === "string" ? text : null;
    this.shownLong = typeof text === "string" ? null : text;
    if (text.length <= HEAD_CHARS) {
      const short = flat(text);
      if (this.replaceInPlace(short, wasLoading)) return;
      this.settings = settings;
      this.replaceState(this.makeState(short, false));
      return;
    }
    this.settings = settings;
    const { state, loadRest } = this.longState(text);
    this.replaceState(state);
    loadRest();
  }

  configure(settings: Settings): void {
    if (this.phase.name === "disposed" || sameSettings(settings, this.settings)) return;
    this.settings = settings;
    const parts = configured(settings, this.phase.name === "loading");
    const c = this.compartments;
    this.view.dispatch({
      effects: [
        c.language.reconfigure(parts.language),
        c.readOnly.reconfigure(parts.readOnly),
        c.size.reconfigure(parts.size),
        c.label.reconfigure(parts.label),
      ],
    });
  }

  /** Whether a long text is still being built into the document. */
  get loading(): boolean {
    return this.phase.name === "loading";
  }

  /**
   * Selects from `anchor` to `head` (a cursor when they are one) in the
   * text shown, and scrolls it into view. While a long text is still being
   * built, it is done once the text is whole, unless a new text comes first.
   * Positions past the end of the text are a caller's fault and throw.
   */
  select(anchor: number, head: number = anchor): void {
    const phase = this.phase;
    if (phase.name === "disposed") return;
    if (phase.name === "loading") phase.selection = { anchor, head };
    else this.view.dispatch({ selection: { anchor, head }, scrollIntoView: true });
  }

  dispose(): void {
    if (this.phase.name === "disposed") return;
    this.stopLoading();
    this.phase = { name: "disposed" };
    this.view.destroy();
  }

  private holds(text: EditorText): boolean {
    if (typeof text !== "string") return text === this.shownLong;
    if (this.shownText !== null) return text === this.shownText;
    return joinIs(this.shownLong!, text);
  }

  // Answers whether a long document was still being built.
  private stopLoading(): boolean {
    if (this.phase.name !== "loading") return false;
    this.phase.stop();
    this.phase = { name: "showing" };
    return true;
  }

  private makeState(doc: string, loading: boolean): EditorState {
    const parts = configured(this.settings, loading);
    const c = this.compartments;
    return EditorState.create({
      doc,
      extensions: [
        editing,
        c.language.of(parts.language),
        c.readOnly.of(parts.readOnly),
        c.size.of(parts.size),
        c.label.of(parts.label),
        searchText.of(() => this.searchSource()),
        EditorView.updateListener.of((update) => {
          if (update.transactions.some((tr) => tr.effects.some((effect) => effect.is(StateEffect.appendConfig))))
            this.extended = true;
          if (!update.docChanged || update.transactions.some((tr) => tr.annotation(fromOutside))) return;
          const text = update.state.doc.toString();
          this.shownText = text;
          this.onEdit(text);
        }),
      ],
    });
  }

  // A long text held deflated has no pieces at hand: unpacking it would
  // hold up the page.
  private searchSource(): readonly string[] | null {
    if (this.shownText === null) return this.shownLong!.held ? null : this.shownLong!.pieces;
    if (this.source.text !== this.shownText) this.source = { text: this.shownText, pieces: [this.shownText] };
    return this.source.pieces;
  }

  private replaceState(state: EditorState): void {
    this.extended = false;
    this.view.setState(state);
  }

  // A state made anew would hold nothing but the document: no undo steps,
  // no folds, no panels, the cursor and the view at the start. While the
  // state holds no more than that, the document is changed in place where it
  // differs, which keeps the editor's parts and what it measured of the page,
  // and redraws only the lines that changed.
  private replaceInPlace(text: string, wasLoading: boolean): boolean {
    const { state } = this.view;
    const toStart = this.toStart;
    const fresh =
      !wasLoading &&
      toStart !== null &&
      !this.extended &&
      undoDepth(state) === 0 &&
      redoDepth(state) === 0 &&
      foldedRanges(state).size === 0;
    if (!fresh) return false;
    const old = state.doc.length <= HEAD_CHARS ? state.doc.toString() : null;
    const { main, ranges } = state.selection;
    const atStart = ranges.length === 1 && main.empty && main.head === 0;
    this.view.dispatch({
      changes: old === null ? { from: 0, to: state.doc.length, insert: text } : changedSpan(old, text),
      // A cursor at the start stays there. Setting the selection anew would
      // also restart the cursor's blinking, which keeps the engine drawing
      // frames for a while even where the cursor is hidden.
      selection: atStart ? undefined : { anchor: 0 },
      effects: toStart,
      annotations: [fromOutside.of(true), Transaction.addToHistory.of(false)],
    });
    return true;
  }

  // The state a long text is first shown with, its head, and what builds
  // the rest into the editor afterwards.
  private longState(text: EditorText) {
    const parts = typeof text === "string" ? [text] : text.pieces;
    const head = pieceEnd(parts[0], 0, HEAD_CHARS);
    const loadRest = () => {
      const loading: Loading = { name: "loading", stop: () => {}, selection: null };
      this.phase = loading;
      loading.stop = buildRest(
        parts,
        head,
        (rest) => {
          this.phase = { name: "showing" };
          const { selection } = loading;
          this.view.dispatch({
            changes: { from: this.view.state.doc.length, insert: rest },
            selection: selection ?? undefined,
            scrollIntoView: selection !== null,
            effects: this.compartments.readOnly.reconfigure(configured(this.settings, false).readOnly),
            annotations: [fromOutside.of(true), Transaction.addToHistory.of(false)],
          });
        },
        this.scheduler,
      );
    };
    return { state: this.makeState(parts[0].slice(0, head), true), loadRest };
  }
}
