import { closeBrackets, closeBracketsKeymap } from "@codemirror/autocomplete";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { html } from "@codemirror/lang-html";
import { javascript } from "@codemirror/lang-javascript";
import { json } from "@codemirror/lang-json";
import { bracketMatching, foldGutter, foldKeymap, indentOnInput } from "@codemirror/language";
import { highlightSelectionMatches, searchKeymap } from "@codemirror/search";
import { EditorState, type Extension } from "@codemirror/state";
import {
  drawSelection,
  EditorView,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import { darkTheme } from "./darkTheme";
import { largeSearch } from "./largeSearch";

/** "script" is the language of the user scripts; "text" has no highlighting. */
export type CodeMode = "json" | "script" | "html" | "text";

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

export const editing: Extension = [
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
  largeSearch,
  keymap.of([...closeBracketsKeymap, ...defaultKeymap, ...searchKeymap, ...historyKeymap, ...foldKeymap]),
  darkTheme,
];

export interface Settings {
  mode: CodeMode;
  readOnly: boolean;
  fontSize: number;
  verticalPadding: number;
  ariaLabel?: string;
}

export function configured(settings: Settings, loading: boolean) {
  return {
    language: languages[settings.mode](),
    // Nobody may edit a document whose end is still being built.
    readOnly: EditorState.readOnly.of(settings.readOnly || loading),
    size: sizeTheme(settings.fontSize, settings.verticalPadding),
    label: settings.ariaLabel ? EditorView.contentAttributes.of({ "aria-label": settings.ariaLabel }) : [],
  };
}
