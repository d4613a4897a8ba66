import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { configured, editing } from "./setup";

// The first editors of a page's life pay for compiling the editor's code and
// adding its styles: the first takes a few hundred milliseconds in this
// engine, the third a tenth of that. A few unseen editors, made one after the
// other once the page is idle, move that cost out of the way of the first
// answer. They lie inside the window, since an editor out of view skips
// measuring and drawing, which are the costly first runs. They are drawn
// too, under a cover of the page's own background and beneath the page: the
// first drawing of highlighted text costs the frame that shows it about
// twice what later ones do.

const WARM_UP_DELAY_MS = 1500;
const ROUNDS = 3;
const SAMPLE = JSON.stringify({ warmUp: [{ n: 1, x: 2.5, on: true, off: false, none: null, text: "t" }] }, null, 2);

let started = false;

function frames(count: number, then: () => void): void {
  if (count === 0) then();
  else requestAnimationFrame(() => frames(count - 1, then));
}

export function warmUpCodeEditor(later: (run: () => void) => void = (run) => setTimeout(run, WARM_UP_DELAY_MS)): void {
  if (started) return;
  started = true;
  later(() => warmUp(ROUNDS));
}

function warmUp(rounds: number): void {
  const host = document.createElement("div");
  host.setAttribute("aria-hidden", "true");
  // Drawn but never used: out of the focus order and of the layout checks.
  host.setAttribute("inert", "");
  host.dataset.testid = "editor-warm-up";
  host.style.cssText = "position:fixed;left:0;top:0;width:800px;height:400px;pointer-events:none;z-index:-1";
  const cover = document.createElement("div");
  cover.style.cssText = "position:absolute;inset:0;z-index:1;background-color:hsl(var(--background))";
  host.appendChild(cover);
  document.body.appendChild(host);
  const parts = configured({ mode: "json", readOnly: true, fontSize: 13, verticalPadding: 20 }, false);
  const view = new EditorView({
    parent: host,
    state: EditorState.create({ doc: SAMPLE, extensions: [editing, parts.language, parts.readOnly, parts.size] }),
  });
  // A few frames let the editor measure and draw as a shown one would.
  frames(3, () => {
    view.destroy();
    host.remove();
    if (rounds > 1) warmUp(rounds - 1);
  });
}
