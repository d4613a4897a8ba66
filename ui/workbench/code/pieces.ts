import { Text } from "@codemirror/state";
import { afterNextFrame } from "../../shell/frames";

// Splitting a long text into the editor's lines is the one step whose cost
// grows with the document, so a large document is shown with its first piece
// at once and the rest is built in short slices between frames.

/**
 * Texts up to this length are shown in one step. A longer one's head is
 * longer than the editor parses ahead of what it shows (100 000 characters
 * past it): with the head's parse still open at its end, taking in the rest
 * parses no further there, where a finished one would parse on for a while
 * in the same step.
 */
export const HEAD_CHARS = 160 * 1024;
const PIECE_CHARS = 64 * 1024;
/** The work done between two frames. */
export const SLICE_BUDGET_MS = 10;

const LINE_BREAK = /\r\n?|\n/;

/**
 * Where the piece of about `size` characters from `from` should end: after a
 * line break when one lies in reach, and never between a CR and its LF, which
 * together are one line break.
 */
export function pieceEnd(text: string, from: number, size: number): number {
  let end = from + size;
  if (end >= text.length) return text.length;
  const lineBreak = text.lastIndexOf("\n", end - 1);
  if (lineBreak >= from) return lineBreak + 1;
  if (text.charCodeAt(end - 1) === 13 && text.charCodeAt(end) === 10) end++;
  return end;
}

export function textOf(piece: string): Text {
  return Text.of(piece.split(LINE_BREAK));
}

export interface PieceScheduler {
  /** Runs the callback soon, after the engine had a chance to draw. */
  later(callback: () => void): () => void;
  now(): number;
}

// How long a window that draws no frames, such as a hidden one, waits
// between slices.
const NO_FRAME_WAIT_MS = 100;

export const browserScheduler: PieceScheduler = {
  later: (callback) => afterNextFrame(callback, NO_FRAME_WAIT_MS),
  now: () => performance.now(),
};

/**
 * Builds the editor text of the join of `texts`, from `from` in the first to
 * the end of the last, in slices, and hands it to `done` once complete, in a
 * step of its own after the last slice, as taking it in is work of its own. A CR
 * that ends one text and the LF that begins the next are one line break.
 * Returns a function that abandons the work.
 */
export function buildRest(
  texts: readonly string[],
  from: number,
  done: (rest: Text) => void,
  scheduler: PieceScheduler = browserScheduler,
): () => void {
  let index = 0;
  let pos = from;
  let rest: Text | null = null;
  let cancel = () => {};
  // Whether text is left, moving on past the texts used up. A text that
  // ends in a CR ended its line, so an LF right after it is passed over.
  const left = () => {
    while (index < texts.length && pos >= texts[index].length) {
      const endsInCr = texts[index].charCodeAt(texts[index].length - 1) === 13;
      index++;
      pos = endsInCr && index < texts.length && texts[index].charCodeAt(0) === 10 ? 1 : 0;
    }
    return index < texts.length;
  };
  const slice = () => {
    const stop = scheduler.now() + SLICE_BUDGET_MS;
    while (left()) {
      const text = texts[index];
      const end = pieceEnd(text, pos, PIECE_CHARS);
      const piece = textOf(text.slice(pos, end));
      rest = rest ? rest.append(piece) : piece;
      pos = end;
      if (scheduler.now() >= stop) break;
    }
    if (left()) cancel = scheduler.later(slice);
    else {
      const built = rest ?? Text.empty;
      cancel = scheduler.later(() => done(built));
    }
  };
  cancel = scheduler.later(slice);
  return () => cancel();
}
