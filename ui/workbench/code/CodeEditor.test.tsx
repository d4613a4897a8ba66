import { language } from "@codemirror/language";
import { render } from "@testing-library/react";
import { LongText } from "../../store/longText";
import { CodeEditor, type CodeMode } from "./CodeEditor";
import { textOf } from "./pieces";
import { editorIn, typeInto } from "./testing";

function draw(props: Partial<Parameters<typeof CodeEditor>[0]> = {}) {
  const onChange = vi.fn();
  const all = { value: "", mode: "text" as CodeMode, onChange, fontSize: 13, verticalPadding: 20, ...props };
  const utils = render(<CodeEditor {...all} />);
  const rerender = (next: Partial<Parameters<typeof CodeEditor>[0]>) =>
    utils.rerender(<CodeEditor {...all} {...next} />);
  return { ...utils, rerender, onChange, view: () => editorIn(utils.container) };
}

describe("CodeEditor", () => {
  it.each<[CodeMode, string | null]>([
    ["json", "json"],
    ["script", "javascript"],
    ["html", "html"],
    ["text", null],
  ])("gives %s mode the language %s", (mode, name) => {
    const { view } = draw({ mode, value: "{}" });
    expect(view().state.facet(language)?.name ?? null).toBe(name);
  });

  it("switches language when the mode changes", () => {
    const { view, rerender } = draw({ mode: "json", value: "<p>x</p>" });
    rerender({ mode: "html" });
    expect(view().state.facet(language)?.name).toBe("html");
    expect(view().state.doc.toString()).toBe("<p>x</p>");
  });

  it("reports each edit with the whole text, the empty text when emptied", () => {
    const { view, onChange } = draw({ value: "abc" });
    typeInto(view(), "abcd");
    typeInto(view(), "");
    expect(onChange.mock.calls).toEqual([["abcd"], [""]]);
  });

  it("shows a new value from outside without reporting it as an edit", () => {
    const { view, onChange, rerender } = draw({ value: "first" });
    rerender({ value: "second" });
    expect(view().state.doc.toString()).toBe("second");
    expect(onChange).not.toHaveBeenCalled();
  });

  it("keeps the user's edit when the same text comes back as the value", () => {
    const { view, rerender } = draw({ value: "ab" });
    typeInto(view(), "abc");
    view().dispatch({ selection: { anchor: 1 } });
    rerender({ value: "abc" });
    // A replaced document would have lost the selection.
    expect(view().state.selection.main.head).toBe(1);
  });

  it("is read-only when asked", () => {
    const { view } = draw({ value: "x", readOnly: true });
    expect(view().state.readOnly).toBe(true);
  });

  it("builds a large document in full, read-only until it is complete", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const text = '  "name": "value",\r\n'.repeat(20_000);
      const { view, onChange } = draw({ value: text, mode: "json" });
      expect(view().state.readOnly).toBe(true);
      expect(view().state.doc.length).toBeLessThan(text.length);
      vi.runAllTimers();
      expect(view().state.readOnly).toBe(false);
      expect(view().state.doc.eq(textOf(text))).toBe(true);
      expect(onChange).not.toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });

  it("drops a large document still being built when another value arrives", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const { view, rerender } = draw({ value: "x\n".repeat(100_000) });
      rerender({ value: "small" });
      vi.runAllTimers();
      expect(view().state.doc.toString()).toBe("small");
      expect(view().state.readOnly).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it("builds a long text from its pieces and tells a new one by itself, not by its characters", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const line = '  "name": "value",\r\n';
      // Cut in a line and between a CR and its LF.
      const whole = line.repeat(10_000);
      const first = LongText.ofPieces([whole.slice(0, 70_005), whole.slice(70_005, 150_019), whole.slice(150_019)]);
      const { view, rerender } = draw({ value: first });
      vi.runAllTimers();
      expect(view().state.doc.eq(textOf(whole))).toBe(true);
      const doc = view().state.doc;
      rerender({ value: first });
      vi.runAllTimers();
      expect(view().state.doc).toBe(doc);
      const next = LongText.ofPieces([whole.replace("name", "nime")]);
      rerender({ value: next });
      vi.runAllTimers();
      expect(view().state.doc.eq(textOf(next.flatText()))).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});
