import { SearchCursor, type SearchQuery } from "@codemirror/search";
import type { EditorState } from "@codemirror/state";
import type { PieceText } from "./pieceText";

export interface Match {
  from: number;
  to: number;
}

/**
 * A search that goes a window at a time: between two windows it yields how
 * many characters it has read so far, and at its end it returns the match,
 * or null. Run to its end, it answers what the editor's own search command
 * answers, as every match it gives is one the editor's own cursor found.
 */
export type Scan = Generator<number, Match | null, void>;

// A window of the text is read natively (sliced, lowercased, searched) in
// a millisecond or so; one that only the editor's own cursor can search is
// smaller, as that cursor is many times slower.
export interface WindowSizes {
  fast: number;
  slow: number;
}
const WINDOWS: WindowSizes = { fast: 256 * 1024, slow: 16 * 1024 };
// How far past its window a pattern that spans lines may reach for a match
// that starts inside it.
const MULTILINE_REACH = 64 * 1024;

// The editor matches a pattern that may span lines against the text as a
// whole, and any other line by line (its own test).
const SPANS_LINES = /\\[sWDnr]|\n|\r|\[\^/;
// A lookaround at a line's edge sees the line break in a window of lines,
// where the editor, matching one line, sees nothing.
const LOOKAROUND = /\(\?<?[=!]/;
// Lowercasing these depends on what follows, which a window may cut off.
const SIGMA = /[σςΣ]/;

/**
 * What finds where a match may start in a window of the text, natively; the
 * editor's own cursor then tells whether one does. It may report a place
 * where none starts, never miss one.
 */
interface Finder {
  // Whether matches lie within one line, so that windows end at line ends.
  lineBound: boolean;
  // How far past a place a match there reaches.
  length: number;
  // The window's text as searched, or null when it cannot be searched so.
  prepare(text: string): string | null;
  // The first place at or after `index` in the prepared text, or -1.
  next(text: string, index: number): number;
}

// The text a plain query looks for: its escapes read, as the editor reads them.
export function unquoted(query: SearchQuery): string {
  if (query.literal) return query.search;
  return query.search.replace(/\\([nrt\\])/g, (_, ch: string) =>
    ch === "n" ? "\n" : ch === "r" ? "\r" : ch === "t" ? "\t" : "\\",
  );
}

function finderOf(query: SearchQuery): Finder | null {
  if (query.regexp) {
    if (SPANS_LINES.test(query.search) || LOOKAROUND.test(query.search)) return null;
    // The editor's own flags.
    const re = new RegExp(query.search, "gmu" + (query.caseSensitive ? "" : "i"));
    return {
      lineBound: true,
      length: 0,
      prepare: (text) => text,
      next: (text, index) => {
        re.lastIndex = index;
        const found = re.exec(text);
        return found ? found.index : -1;
      },
    };
  }
  const plain = unquoted(query);
  // An ASCII text in any case is found by a pattern that folds cases, with
  // no lowercased copy of each window; the folding finds all that
  // lowercasing does for it (the Kelvin sign too).
  if (!query.caseSensitive && /^[\x20-\x7e]+$/.test(plain)) {
    const re = new RegExp(plain.replace(/[.*+?^${}()|[\]\\/-]/g, "\\$&"), "giu");
    return {
      lineBound: false,
      length: plain.length,
      prepare: (text) => text,
      next: (text, index) => {
        re.lastIndex = index;
        return re.exec(text)?.index ?? -1;
      },
    };
  }
  const needle = query.caseSensitive ? plain : plain.toLowerCase();
  if (needle.length !== plain.length || /[\r\n]/.test(needle) || (!query.caseSensitive && SIGMA.test(needle)))
    return null;
  return {
    lineBound: false,
    length: needle.length,
    prepare: (text) => {
      if (query.caseSensitive) return text;
      const lower = text.toLowerCase();
      return lower.length === text.length ? lower : null;
    },
    next: (text, index) => text.indexOf(needle, index),
  };
}

interface WindowText {
  slice(from: number, to: number): string;
}

/** What one search reads: the editor's state, its query, and the text its document was made of. */
export class ScanContext {
  /** Characters read so far. */
  read = 0;
  private readonly finder: Finder | null;
  // How long a plain query's match is.
  private readonly length: number;

  private readonly text: WindowText;

  /**
   * `text` is the text the document was made of, read where the document
   * holds it position for position; otherwise, or when it is null, the
   * windows are sliced from the document itself, which takes longer.
   */
  constructor(
    readonly state: EditorState,
    readonly query: SearchQuery,
    text: PieceText | null,
    private readonly windows: WindowSizes = WINDOWS,
  ) {
    const { doc } = state;
    this.text = text && text.length === doc.length ? text : { slice: (from, to) => doc.sliceString(from, to) };
    this.finder = finderOf(query);
    this.length = query.regexp ? 0 : unquoted(query).length;
  }

  private get spansLines(): boolean {
    return this.query.regexp && SPANS_LINES.test(this.query.search);
  }

  // The editor's own cursor over [from, to]; a string cursor steps over
  // overlapping matches, as the editor's search commands do.
  private cursor(from: number, to: number): Iterator<Match> {
    const cursor = this.query.getCursor(this.state, from, to);
    if (cursor instanceof SearchCursor) return { next: () => cursor.nextOverlapping() };
    return cursor;
  }

  private firstOf(from: number, to: number): Match | null {
    const found = this.cursor(from, to).next();
    return found.done ? null : { from: found.value.from, to: found.value.to };
  }

  // The match of [from, to] that starts last before `before`.
  private lastOf(from: number, to: number, before: number): Match | null {
    const cursor = this.cursor(from, to);
    let last: Match | null = null;
    for (let found = cursor.next(); !found.done && found.value.from < before; found = cursor.next()) last = found.value;
    return last && { from: last.from, to: last.to };
  }

  private lineStart(at: number): number {
    return this.state.doc.lineAt(at).from;
  }

  private lineEnd(at: number): number {
    return this.state.doc.lineAt(at).to;
  }

  // Where the window from `from` ends: after a line's end for matches within lines.
  private windowEnd(from: number, to: number, size: number, lineBound: boolean): number {
    const end = Math.min(to, from + size);
    return lineBound && end < to ? Math.min(to, this.lineEnd(end) + 1) : end;
  }

  private windowStart(from: number, to: number, size: number, lineBound: boolean, fast: boolean): number {
    const start = Math.max(from, to - size);
    if (!lineBound) return start;
    // A pattern is read from its line's start, as the editor reads it; the
    // editor's own cursor, though, must not see what lies before `from`.
    return fast ? this.lineStart(start) : Math.max(from, this.lineStart(start));
  }

  // The match the editor's own cursor finds at `at`, or first on its line
  // for a pattern.
  private confirmFirst(at: number, from: number, to: number): Match | null {
    if (this.finder!.lineBound) return this.firstOf(Math.max(from, this.lineStart(at)), Math.min(to, this.lineEnd(at)));
    return at + this.length <= to ? this.firstOf(at, at + this.length) : null;
  }

  private confirmLast(at: number, from: number, to: number): Match | null {
    if (this.finder!.lineBound) {
      const end = Math.min(to, this.lineEnd(at));
      return this.lastOf(Math.max(from, this.lineStart(at)), end, end + 1);
    }
    return at + this.length <= to ? this.firstOf(at, at + this.length) : null;
  }

  // The places in the window [start, end) where a match may start, read
  // from the text up to `reach`; null when the window cannot be read
  // natively.
  private places(start: number, end: number, reach: number): number[] | null {
    const finder = this.finder!;
    const text = finder.prepare(this.text.slice(start, reach));
    if (text === null) return null;
    const places: number[] = [];
    // An empty match may lie at the very end of the range.
    const last = end === reach && finder.lineBound ? end : end - 1;
    for (let index = finder.next(text, 0); index >= 0 && start + index <= last;) {
      places.push(start + index);
      // A pattern's place stands for its whole line, which the editor's
      // cursor reads at once.
      const after = finder.lineBound ? this.lineEnd(start + index) + 1 - start : index + 1;
      index = after <= text.length ? finder.next(text, after) : -1;
    }
    return places;
  }

  /** The first match that starts at or after `from` and ends at or before `to`. */
  *first(from: number, to: number): Scan {
    to = Math.min(to, this.state.doc.length);
    // Only a pattern's empty match fits an empty range.
    if (from >= to) return this.query.regexp ? this.firstOf(to, to) : null;
    const fast = this.finder !== null;
    const lineBound = fast ? this.finder!.lineBound : this.query.regexp && !this.spansLines;
    const beyond = lineBound ? 0 : this.spansLines ? MULTILINE_REACH : this.length;
    // A pattern is read from its line's start, as the editor reads it.
    for (let start = fast && lineBound ? this.lineStart(from) : from; start < to;) {
      const end = this.windowEnd(start, to, fast ? this.windows.fast : this.windows.slow, lineBound);
      const reach = Math.min(to, end + beyond);
      const places = fast ? this.places(start, end, reach) : null;
      if (places) {
        for (const at of places) {
          const found = this.confirmFirst(at, from, to);
          if (found) return found;
        }
      } else {
        const found = this.firstOf(start, reach);
        if (found && found.from < end) return found;
      }
      this.read += end - Math.max(from, start);
      start = end;
      yield this.read;
    }
    return null;
  }

  /** The match that starts last at or after `from`, ending at or before `to`. */
  *last(from: number, to: number): Scan {
    to = Math.min(to, this.state.doc.length);
    // Only a pattern's empty match fits an empty range.
    if (from >= to) return this.query.regexp ? this.firstOf(to, to) : null;
    const fast = this.finder !== null;
    const lineBound = fast ? this.finder!.lineBound : this.query.regexp && !this.spansLines;
    const beyond = lineBound ? 0 : this.spansLines ? MULTILINE_REACH : this.length;
    for (let end = to; end > from;) {
      const start = this.windowStart(from, end, fast ? this.windows.fast : this.windows.slow, lineBound, fast);
      const reach = Math.min(to, end + beyond);
      const places = fast ? this.places(start, end, reach) : null;
      if (places) {
        for (let i = places.length - 1; i >= 0; i--) {
          const found = this.confirmLast(places[i], from, to);
          if (found) return found;
        }
      } else {
        const found = this.lastOf(start, reach, end);
        if (found) return found;
      }
      this.read += end - Math.max(from, start);
      end = start;
      yield this.read;
    }
    return null;
  }
}

/**
 * The match the editor's own "next" command moves to from the selection
 * [curFrom, curTo]: the first after it, else the first from the start.
 */
export function* nextMatch(context: ScanContext, curFrom: number, curTo: number): Scan {
  const { query, state } = context;
  const length = state.doc.length;
  const found = yield* context.first(curTo, length);
  if (query.regexp) return found ?? (yield* context.first(0, curFrom));
  const any = found ?? (yield* context.first(0, Math.min(length, curFrom + unquoted(query).length)));
  return any && any.from === curFrom && any.to === curTo ? null : any;
}

/** The match the editor's own "previous" command moves to: the last before the selection, else the last of all. */
export function* previousMatch(context: ScanContext, curFrom: number, curTo: number): Scan {
  const { query, state } = context;
  const length = state.doc.length;
  const found = yield* context.last(0, curFrom);
  if (query.regexp) return found ?? (yield* context.last(curTo, length));
  const any = found ?? (yield* context.last(Math.max(0, curTo - unquoted(query).length), length));
  return any && (any.from !== curFrom || any.to !== curTo) ? any : null;
}
