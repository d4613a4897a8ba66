import { getSearchQuery, searchPanelOpen, type SearchQuery } from "@codemirror/search";
import { EditorSelection, Facet, Prec, type Extension } from "@codemirror/state";
import { EditorView, keymap, ViewPlugin, type Command, type ViewUpdate } from "@codemirror/view";
import { PieceText } from "./pieceText";
import { browserScheduler, type PieceScheduler } from "./pieces";
import { nextMatch, previousMatch, ScanContext, type Match, type Scan } from "./searchScan";

/**
 * The text the document was made of, as pieces whose join it is, or null
 * when they are not at hand: the search reads them natively where the
 * document holds them position for position.
 */
export const searchText = Facet.define<() => readonly string[] | null, (() => readonly string[] | null) | null>({
  combine: (values) => values[0] ?? null,
});

/** The scheduler of the search's slices; tests give their own. */
export const searchScheduler = Facet.define<PieceScheduler, PieceScheduler>({
  combine: (values) => values[0] ?? browserScheduler,
});

// Up to this length the editor's own search holds up the page for less
// than a frame or two, and keeps it.
export const LARGE_SEARCH_FROM = 256 * 1024;
// The search's work between two frames, at most, and at least: what the
// engine does between two slices (drawing, and on a busy machine waiting for
// a processor) is taken from a frame's time, so that frames still come well
// within 50 ms of each other.
const SLICE_MS = 20;
const LEAST_SLICE_MS = 4;
const FRAME_MS = 30;
const FRESH_MS = 4;
// A search that takes longer than this shows how far it got.
const PROGRESS_AFTER_MS = 300;

type Direction = "next" | "previous";

// Whether the editor's search has a state of its own: without one, it makes
// a query from the selection anew at each call.
const hasSearchState = (view: EditorView) => getSearchQuery(view.state) === getSearchQuery(view.state);

function announce(view: EditorView, { from, to }: Match) {
  const line = view.state.doc.lineAt(from);
  const text = view.state.sliceDoc(Math.max(line.from, from - 30), Math.min(view.state.doc.lineAt(to).to, to + 30));
  return EditorView.announce.of(
    `${view.state.phrase("current match")}. ${text} ${view.state.phrase("on line")} ${line.number}.`,
  );
}

interface Running {
  query: SearchQuery;
  direction: Direction;
  cancel: () => void;
  // Steps asked for while this one ran, taken one after another.
  queued: Direction[];
}

/**
 * Runs the search of a large document in slices between frames, and moves
 * the selection to the match as the editor's own command would.
 */
class SearchRun {
  private running: Running | null = null;
  private progress: HTMLElement | null = null;

  constructor(private readonly view: EditorView) {
    view.dom.addEventListener("click", this.onClick, true);
  }

  update(update: ViewUpdate) {
    if (!this.running) return;
    const closed = searchPanelOpen(update.startState) && !searchPanelOpen(update.state);
    if (closed || getSearchQuery(update.state) !== this.running.query) this.stop();
    else if (update.docChanged) this.restart(this.running);
  }

  // A document that changed meanwhile (the rest of a long text built into
  // it, say) is searched anew from the selection, once this update is over.
  private restart(running: Running) {
    running.cancel();
    const scheduler = this.view.state.facet(searchScheduler);
    running.cancel = scheduler.later(() => {
      if (this.running === running) this.start(running.query, running.direction, running.queued);
    });
  }

  destroy() {
    this.stop();
    this.view.dom.removeEventListener("click", this.onClick, true);
  }

  /** Starts a step, or queues it behind the one running; false leaves it to the editor's own command. */
  step(direction: Direction): boolean {
    const { view } = this;
    if (view.state.doc.length < LARGE_SEARCH_FROM || !hasSearchState(view)) return false;
    const query = getSearchQuery(view.state);
    if (!query.valid) return false;
    if (this.running && this.running.query === query) {
      this.running.queued.push(direction);
      return true;
    }
    this.stop();
    this.start(query, direction, []);
    return true;
  }

  private start(query: SearchQuery, direction: Direction, queued: Direction[]) {
    const { view } = this;
    const { state } = view;
    const source = state.facet(searchText);
    const pieces = source?.() ?? null;
    const context = new ScanContext(state, query, pieces ? new PieceText(pieces) : null);
    const { from, to } = state.selection.main;
    const scan: Scan = direction === "next" ? nextMatch(context, to, to) : previousMatch(context, from, from);
    const scheduler = state.facet(searchScheduler);
    const startedAt = scheduler.now();
    let cancelLater = () => {};
    const running: Running = { query, direction, cancel: () => cancelLater(), queued };
    this.running = running;
    this.busy(true);
    let ended = -1;
    const slice = () => {
      const began = scheduler.now();
      const between = ended < 0 ? 0 : began - ended;
      const stop = began + Math.max(LEAST_SLICE_MS, Math.min(SLICE_MS, FRAME_MS - between));
      for (;;) {
        const step = scan.next();
        if (step.done) {
          // Drawing the match far away is a frame's work of its own, not
          // to be added to a slice's.
          if (scheduler.now() - began > FRESH_MS) cancelLater = scheduler.later(() => this.finish(running, step.value));
          else this.finish(running, step.value);
          return;
        }
        if (scheduler.now() >= stop) break;
      }
      if (scheduler.now() - startedAt >= PROGRESS_AFTER_MS)
        this.showProgress(context.read / Math.max(1, state.doc.length));
      cancelLater = scheduler.later(slice);
      ended = scheduler.now();
    };
    slice();
  }

  private finish(running: Running, match: Match | null) {
    this.running = null;
    this.hideProgress();
    if (!match) return;
    const { view } = this;
    const selection = EditorSelection.single(match.from, match.to);
    view.dispatch({
      selection,
      effects: [announce(view, match), EditorView.scrollIntoView(selection.main)],
      userEvent: "select.search",
    });
    const input = view.dom.querySelector<HTMLInputElement>(".cm-search [main-field]");
    if (input && input === view.root.activeElement) input.select();
    const next = running.queued.shift();
    if (next) this.start(running.query, next, running.queued);
  }

  private stop() {
    this.running?.cancel();
    this.running = null;
    this.hideProgress();
  }

  private showProgress(share: number) {
    const panel = this.view.dom.querySelector(".cm-search");
    if (!panel) return;
    if (!this.progress || this.progress.parentNode !== panel) {
      this.progress = document.createElement("span");
      this.progress.className = "cm-search-progress";
      this.progress.setAttribute("role", "status");
      panel.insertBefore(this.progress, panel.querySelector("button[name=close]"));
    }
    this.progress.textContent = `${this.view.state.phrase("Searching")} ${Math.min(99, Math.floor(share * 100))}%`;
  }

  private hideProgress() {
    this.progress?.remove();
    this.progress = null;
    this.busy(false);
  }

  // The panel says that it is busy while a step runs.
  private busy(on: boolean) {
    const panel = this.view.dom.querySelector(".cm-search");
    if (on) panel?.setAttribute("aria-busy", "true");
    else panel?.removeAttribute("aria-busy");
  }

  // The panel's own buttons call the editor's own commands; on a large
  // document they step through the search in slices instead.
  private readonly onClick = (event: MouseEvent) => {
    const button = (event.target as Element | null)?.closest?.(
      ".cm-search button[name=next], .cm-search button[name=prev]",
    );
    if (!button) return;
    if (this.step(button.getAttribute("name") === "next" ? "next" : "previous")) {
      event.preventDefault();
      event.stopPropagation();
    }
  };
}

const searchRun = ViewPlugin.fromClass(SearchRun);

const stepper =
  (direction: Direction): Command =>
  (view) =>
    view.plugin(searchRun)?.step(direction) ?? false;

// Enter in the panel's field only, not in its replace field.
const fromField =
  (direction: Direction): Command =>
  (view) =>
    view.root.activeElement === view.dom.querySelector(".cm-search [main-field]") && stepper(direction)(view);

/**
 * The editor's own search, with the steps through a large document taken in
 * slices between frames: the panel, its keys and its buttons stay as they
 * are, and a small document keeps the editor's own commands.
 */
export const largeSearch: Extension = [
  searchRun,
  Prec.highest(
    keymap.of([
      { key: "Enter", run: fromField("next"), shift: fromField("previous"), scope: "search-panel" },
      { key: "F3", run: stepper("next"), shift: stepper("previous"), scope: "editor search-panel" },
      { key: "Mod-g", run: stepper("next"), shift: stepper("previous"), scope: "editor search-panel" },
    ]),
  ),
  EditorView.baseTheme({ ".cm-search-progress": { margin: "0 0.5em", opacity: "0.8" } }),
];
