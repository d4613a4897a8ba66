import { Text } from "@codemirror/state";

// Splitting a long text into the editor's lines is the one step whose cost
// grows with the document, so a large document is shown with its first piece
// at once and the rest is built in short slices between frames.

/** Texts up to this length are shown in one step. */
export const HEAD_CHARS = 64 * 1024;
const PIECE_CHARS = 64 * 1024;
const SLICE_BUDGET_MS = 8;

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

const browserScheduler: PieceScheduler = {
  later(callback) {
    const timer = setTimeout(callback, 0);
    return () => clearTimeout(timer);
  },
  now: () => performance.now(),
};

/**
 * Builds the editor text of `text` from `from` to its end in slices, and
 * hands it to `done` once complete. Returns a function that abandons the work.
 */
export function buildRest(
  text: string,
  from: number,
  done: (rest: Text) => void,
  scheduler: PieceScheduler = browserScheduler,
): () => void {
  let pos = from;
  let rest: Text | null = null;
  let cancel = () => {};
  const slice = () => {
    const stop = scheduler.now() + SLICE_BUDGET_MS;
    do {
      const end = pieceEnd(text, pos, PIECE_CHARS);
      const piece = textOf(text.slice(pos, end));
      rest = rest ? rest.append(piece) : piece;
      pos = end;
    } while (pos < text.length && scheduler.now() < stop);
    if (pos < text.length) cancel = scheduler.later(slice);
    else done(rest ?? Text.empty);
  };
  cancel = scheduler.later(slice);
  return () => cancel();
}
