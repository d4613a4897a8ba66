import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { EditorView } from "@codemirror/view";
import { tags as t } from "@lezer/highlight";

export const CODE_FONT_FAMILY = "JetBrains Mono, Menlo, monospace";

const background = "#1e1e1e";
const foreground = "#d4d4d4";
const caret = "#aeafad";
const selection = "#264f78";
const gutterText = "#858585";

// The editor is dark in every interface mode, so its colours are fixed rather
// than taken from the page's theme tokens.
const chrome = EditorView.theme(
  {
    "&": { color: foreground, backgroundColor: background, height: "100%" },
    "&.cm-focused": { outline: "none" },
    ".cm-scroller": { fontFamily: CODE_FONT_FAMILY, lineHeight: "1.6", overflow: "auto" },
    ".cm-content": { caretColor: caret },
    ".cm-cursor, .cm-dropCursor": { borderLeftColor: caret },
    "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection":
      { backgroundColor: selection },
    ".cm-activeLine": { backgroundColor: "#ffffff08" },
    ".cm-gutters": { backgroundColor: background, color: gutterText, border: "none" },
    ".cm-activeLineGutter": { backgroundColor: "transparent", color: "#c6c6c6" },
    ".cm-foldPlaceholder": { backgroundColor: "transparent", border: "none", color: gutterText },
    ".cm-matchingBracket, .cm-nonmatchingBracket": { backgroundColor: "#ffffff1a", outline: "1px solid #ffffff33" },
    ".cm-searchMatch": { backgroundColor: "#623315", outline: "1px solid #a8591f" },
    ".cm-searchMatch.cm-searchMatch-selected": { backgroundColor: "#515c6a" },
    ".cm-selectionMatch": { backgroundColor: "#add6ff26" },
    ".cm-panels": { backgroundColor: "#252526", color: foreground },
    ".cm-panels.cm-panels-top": { borderBottom: "1px solid #333" },
    ".cm-panels.cm-panels-bottom": { borderTop: "1px solid #333" },
    ".cm-textfield": { backgroundColor: "#3c3c3c", border: "1px solid #555", color: foreground },
    ".cm-button": { backgroundImage: "none", backgroundColor: "#3c3c3c", border: "1px solid #555", color: foreground },
    ".cm-tooltip": { backgroundColor: "#252526", border: "1px solid #454545", color: foreground },
    ".cm-tooltip-autocomplete > ul > li[aria-selected]": { backgroundColor: "#04395e", color: foreground },
  },
  { dark: true },
);

const highlighting = HighlightStyle.define([
  { tag: [t.keyword, t.bool, t.null, t.atom, t.self], color: "#569cd6" },
  { tag: [t.string, t.special(t.string), t.regexp], color: "#ce9178" },
  { tag: [t.number, t.integer, t.float], color: "#b5cea8" },
  { tag: [t.propertyName, t.attributeName, t.variableName], color: "#9cdcfe" },
  { tag: [t.function(t.variableName), t.function(t.propertyName)], color: "#dcdcaa" },
  { tag: [t.typeName, t.className, t.namespace], color: "#4ec9b0" },
  { tag: [t.tagName, t.angleBracket], color: "#569cd6" },
  { tag: [t.comment, t.lineComment, t.blockComment], color: "#6a9955", fontStyle: "italic" },
  { tag: [t.operator, t.punctuation, t.bracket, t.separator], color: foreground },
  { tag: t.invalid, color: "#f44747" },
]);

export const darkTheme = [chrome, syntaxHighlighting(highlighting)];
