import { redoDepth, undoDepth } from "@codemirror/commands";
import { foldedRanges } from "@codemirror/language";
import { Annotation, Compartment, EditorState, StateEffect, Transaction } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { useEffect, useLayoutEffect, useRef } from "react";
import { mergeClasses } from "../../shell/classNames";
import { useLatest } from "../../shell/useLatest";
import type { LongText } from "../../store/longText";
import { changedSpan } from "./changedSpan";
import { buildRest, HEAD_CHARS, pieceEnd } from "./pieces";
import { configured, editing, type CodeMode, type Settings } from "./setup";

export type { CodeMode } from "./setup";

export interface CodeEditorProps {
  /**
   * The text. A long text is taken in its pieces as they are and told from
   * another by itself, as reading its characters or comparing it with
   * another of the same length would make it flat.
   */
  value: string | LongText;
  mode: CodeMode;
  /** Called with the whole text after every change the user makes. */
  onChange?: (text: string) => void;
  readOnly?: boolean;
  fontSize: number;
  /** Space above the first line and below the last, in pixels. */
  verticalPadding: number;
  className?: string;
  ariaLabel?: string;
}

// Marks the transactions that show a value from outside, which are no edits.
const fromOutside = Annotation.define<boolean>();

// The teardown is made out here: a closure made in a render keeps all of that
// render's values alive, and this one lives as long as the editor, which
// would keep the first document it showed, however large, until it goes.
function tearDown(
  editor: EditorView,
  view: { current: EditorView | null },
  stopLoading: { current: (() => void) | null },
): () => void {
  return () => {
    stopLoading.current?.();
    stopLoading.current = null;
    editor.destroy();
    view.current = null;
  };
}

/**
 * The page's code editor. The document is the `value` property: a new value
 * from outside replaces the document and its undo history, while the user's
 * own edits are reported through `onChange`. Only the visible lines are drawn
 * and parsed, so a document of many megabytes stays responsive.
 */
export function CodeEditor({
  value,
  mode,
  onChange,
  readOnly = false,
  fontSize,
  verticalPadding,
  className,
  ariaLabel,
}: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  // The value the document last held, so that our own echo of an edit is
  // not taken for a new value from outside.
  const shownValue = useRef<string | LongText>(value);
  const report = useLatest(onChange);
  const compartments = useRef({
    language: new Compartment(),
    readOnly: new Compartment(),
    size: new Compartment(),
    label: new Compartment(),
  });

  const settings: Settings = { mode, readOnly, fontSize, verticalPadding, ariaLabel };
  const latestSettings = useLatest(settings);

  // Abandons the building of a large document that is still under way.
  const stopLoading = useRef<(() => void) | null>(null);
  // Scrolls back to the top left, where a new document starts out; taken in
  // the editor's first measuring, so that nothing is laid out for it.
  const toStart = useRef<ReturnType<EditorView["scrollSnapshot"]> | null>(null);
  // Whether anything has added to the editor's setup since its state was
  // made (the search and go-to-line panels do), which a new state would drop.
  const extended = useRef(false);
  // Whether the editor was just made, with the settings of this render: the
  // settings' effect has nothing to change then, and a reconfiguration would
  // make the editor set up its language and draw itself again.
  const justMade = useRef(false);

  const makeState = (doc: string, loading: boolean) => {
    const parts = configured(latestSettings.current, loading);
    const c = compartments.current;
    return EditorState.create({
      doc,
      extensions: [
        editing,
        c.language.of(parts.language),
        c.readOnly.of(parts.readOnly),
        c.size.of(parts.size),
        c.label.of(parts.label),
        EditorView.updateListener.of((update) => {
          if (update.transactions.some((tr) => tr.effects.some((effect) => effect.is(StateEffect.appendConfig))))
            extended.current = true;
          if (!update.docChanged || update.transactions.some((tr) => tr.annotation(fromOutside))) return;
          const text = update.state.doc.toString();
          shownValue.current = text;
          report.current?.(text);
        }),
      ],
    });
  };

  const replaceState = (editor: EditorView, state: EditorState) => {
    extended.current = false;
    editor.setState(state);
  };

  // A state made anew would hold nothing but the document: no undo steps,
  // no folds, no panels, the cursor and the view at the start. While the
  // state holds no more than that, the document is changed in place where it
  // differs, which keeps the editor's parts and what it measured of the page,
  // and redraws only the lines that changed.
  const replaceInPlace = (editor: EditorView, text: string, wasLoading: boolean): boolean => {
    const { state } = editor;
    const fresh =
      !wasLoading &&
      toStart.current !== null &&
      !extended.current &&
      undoDepth(state) === 0 &&
      redoDepth(state) === 0 &&
      foldedRanges(state).size === 0;
    if (!fresh) return false;
    const old = state.doc.length <= HEAD_CHARS ? state.doc.toString() : null;
    const { main, ranges } = state.selection;
    const atStart = ranges.length === 1 && main.empty && main.head === 0;
    editor.dispatch({
      changes: old === null ? { from: 0, to: state.doc.length, insert: text } : changedSpan(old, text),
      // A cursor at the start stays there. Setting the selection anew would
      // also restart the cursor's blinking, which keeps the engine drawing
      // frames for a while even where the cursor is hidden.
      selection: atStart ? undefined : { anchor: 0 },
      effects: toStart.current!,
      annotations: [fromOutside.of(true), Transaction.addToHistory.of(false)],
    });
    return true;
  };

  const show = (editor: EditorView, shown: string | LongText) => {
    const wasLoading = stopLoading.current !== null;
    stopLoading.current?.();
    stopLoading.current = null;
    shownValue.current = shown;
    if (shown.length <= HEAD_CHARS) {
      const text = typeof shown === "string" ? shown : shown.flatText();
      if (!replaceInPlace(editor, text, wasLoading)) replaceState(editor, makeState(text, false));
      return;
    }
    const { state, rest } = headState(shown);
    replaceState(editor, state);
    rest(editor);
  };

  // The state a long text is first shown with, its head, and what builds
  // the rest into the editor afterwards.
  const headState = (shown: string | LongText) => {
    const parts = typeof shown === "string" ? [shown] : shown.pieces;
    const head = pieceEnd(parts[0], 0, HEAD_CHARS);
    const rest = (editor: EditorView) => {
      stopLoading.current = buildRest(parts, head, (rest) => {
        stopLoading.current = null;
        const parts = configured(latestSettings.current, false);
        editor.dispatch({
          changes: { from: editor.state.doc.length, insert: rest },
          effects: compartments.current.readOnly.reconfigure(parts.readOnly),
          annotations: [fromOutside.of(true), Transaction.addToHistory.of(false)],
        });
      });
    };
    return { state: makeState(parts[0].slice(0, head), true), rest };
  };

  useEffect(() => {
    // Made with its first state, not given it afterwards: a state given to a
    // made editor has it draw itself twice.
    const long = value.length > HEAD_CHARS ? headState(value) : null;
    const editor = new EditorView({
      parent: host.current!,
      state: long?.state ?? makeState(typeof value === "string" ? value : value.flatText(), false),
    });
    view.current = editor;
    justMade.current = true;
    long?.rest(editor);
    editor.requestMeasure({
      read: (measured) =>
        measured.scrollDOM.scrollTop === 0 && measured.scrollDOM.scrollLeft === 0 ? measured.scrollSnapshot() : null,
      write: (snapshot) => {
        toStart.current = snapshot;
      },
    });
    return tearDown(editor, view, stopLoading);
    // The editor is made once per mount; later values and settings arrive
    // through the effects below.
  }, []);

  // Before the page draws, so a new answer shows in the same frame as the
  // rest of what it changes, not one frame after.
  useLayoutEffect(() => {
    const editor = view.current;
    if (editor && value !== shownValue.current) show(editor, value);
  }, [value]);

  useEffect(() => {
    const editor = view.current;
    if (!editor || justMade.current) {
      justMade.current = false;
      return;
    }
    const parts = configured(latestSettings.current, stopLoading.current !== null);
    const c = compartments.current;
    editor.dispatch({
      effects: [
        c.language.reconfigure(parts.language),
        c.readOnly.reconfigure(parts.readOnly),
        c.size.reconfigure(parts.size),
        c.label.reconfigure(parts.label),
      ],
    });
  }, [mode, readOnly, fontSize, verticalPadding, ariaLabel]);

  return <div ref={host} className={mergeClasses("selectable h-full w-full overflow-hidden", className)} />;
}
