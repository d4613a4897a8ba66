// Tests only: reaching the editor that a component drew.
import { EditorView } from "@codemirror/view";
import { act } from "@testing-library/react";

// jsdom lays nothing out, so text ranges have no boxes; the editor only needs
// the methods to exist.
if (typeof Range !== "undefined" && !Range.prototype.getClientRects) {
  const noRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
  Range.prototype.getClientRects = noRects;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
}

export function editorIn(container: ParentNode, index = 0): EditorView {
  const dom = container.querySelectorAll<HTMLElement>(".cm-editor")[index];
  const view = dom && EditorView.findFromDOM(dom);
  if (!view) throw new Error(`no code editor #${index}`);
  return view;
}

/** Replaces the whole document the way typing or pasting would. */
export function typeInto(view: EditorView, text: string): void {
  act(() => {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: "input.type" });
  });
}
