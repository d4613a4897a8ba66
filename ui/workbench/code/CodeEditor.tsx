import { closeBrackets, closeBracketsKeymap } from "@codemirror/autocomplete";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { html } from "@codemirror/lang-html";
import { javascript } from "@codemirror/lang-javascript";
import { json } from "@codemirror/lang-json";
import { bracketMatching, foldGutter, foldKeymap, indentOnInput } from "@codemirror/language";
import { highlightSelectionMatches, searchKeymap } from "@codemirror/search";
import { Annotation, Compartment, EditorState, Transaction, type Extension } from "@codemirror/state";
import {
  drawSelection,
  EditorView,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import { useEffect, useRef } from "react";
import { mergeClasses } from "../../shell/classNames";
import { darkTheme } from "./darkTheme";
import { buildRest, HEAD_CHARS, pieceEnd } from "./pieces";

/** "script" is the language of the user scripts; "text" has no highlighting. */
export type CodeMode = "json" | "script" | "html" | "text";

export interface CodeEditorProps {
  value: string;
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

// Language supports are built once and shared by every editor.
const languages: Record<CodeMode, () => Extension> = (() => {
  const cache = new Map<CodeMode, Extension>();
  const once = (mode: CodeMode, make: () => Extension) => () => {
    if (!cache.has(mode)) cache.set(mode, make());
    return cache.get(mode)!;
  };
  return {
    json: once("json", () => json()),
    script: once("script", () => javascript()),
    html: once("html", () => html()),
    text: () => [],
  };
})();

// One style module per size pair, rather than one per editor instance.
const sizeThemes = new Map<string, Extension>();
function sizeTheme(fontSize: number, verticalPadding: number): Extension {
  const key = `${fontSize}/${verticalPadding}`;
  let theme = sizeThemes.get(key);
  if (!theme) {
    theme = EditorView.theme({
      "&": { fontSize: `${fontSize}px` },
      ".cm-content": { padding: `${verticalPadding}px 0` },
    });
    sizeThemes.set(key, theme);
  }
  return theme;
}

const editing: Extension = [
  lineNumbers(),
  highlightActiveLineGutter(),
  foldGutter(),
  history(),
  drawSelection(),
  indentOnInput(),
  bracketMatching(),
  closeBrackets(),
  highlightActiveLine(),
  highlightSelectionMatches(),
  keymap.of([...closeBracketsKeymap, ...defaultKeymap, ...searchKeymap, ...historyKeymap, ...foldKeymap]),
  darkTheme,
];

interface Settings {
  mode: CodeMode;
  readOnly: boolean;
  fontSize: number;
  verticalPadding: number;
  ariaLabel?: string;
}

// Marks the transactions that show a value from outside, which are no edits.
const fromOutside = Annotation.define<boolean>();

function configured(settings: Settings, loading: boolean) {
  return {
    language: languages[settings.mode](),
    // Nobody may edit a document whose end is still being built.
    readOnly: EditorState.readOnly.of(settings.readOnly || loading),
    size: sizeTheme(settings.fontSize, settings.verticalPadding),
    label: settings.ariaLabel ? EditorView.contentAttributes.of({ "aria-label": settings.ariaLabel }) : [],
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
  // The text the document last held, so that our own echo of an edit is not
  // taken for a new value from outside.
  const shownText = useRef<string>(value);
  const report = useRef(onChange);
  report.current = onChange;
  const compartments = useRef({
    language: new Compartment(),
    readOnly: new Compartment(),
    size: new Compartment(),
    label: new Compartment(),
  });

  const settings: Settings = { mode, readOnly, fontSize, verticalPadding, ariaLabel };
  const latestSettings = useRef(settings);
  latestSettings.current = settings;

  // Abandons the building of a large document that is still under way.
  const stopLoading = useRef<(() => void) | null>(null);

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
          if (!update.docChanged || update.transactions.some((tr) => tr.annotation(fromOutside))) return;
          const text = update.state.doc.toString();
          shownText.current = text;
          report.current?.(text);
        }),
      ],
    });
  };

  const show = (editor: EditorView, text: string) => {
    stopLoading.current?.();
    stopLoading.current = null;
    shownText.current = text;
    if (text.length <= HEAD_CHARS) {
      editor.setState(makeState(text, false));
      return;
    }
    const head = pieceEnd(text, 0, HEAD_CHARS);
    editor.setState(makeState(text.slice(0, head), true));
    stopLoading.current = buildRest(text, head, (rest) => {
      stopLoading.current = null;
      const parts = configured(latestSettings.current, false);
      editor.dispatch({
        changes: { from: editor.state.doc.length, insert: rest },
        effects: compartments.current.readOnly.reconfigure(parts.readOnly),
        annotations: [fromOutside.of(true), Transaction.addToHistory.of(false)],
      });
    });
  };

  useEffect(() => {
    const editor = new EditorView({ parent: host.current! });
    view.current = editor;
    show(editor, value);
    return () => {
      stopLoading.current?.();
      stopLoading.current = null;
      editor.destroy();
      view.current = null;
    };
    // The editor is made once per mount; later values and settings arrive
    // through the effects below.
  }, []);

  useEffect(() => {
    const editor = view.current;
    if (editor && value !== shownText.current) show(editor, value);
  }, [value]);

  useEffect(() => {
    const editor = view.current;
    if (!editor) return;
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
