// A long text made on the page out of pieces is held as the engine's join of
// them, which it makes into one flat copy only when something reads its
// characters; that copy of many megabytes holds up the page for a noticeable
// while. A record showing such a text carries its pieces beside it, under a
// key that neither JSON, a spread nor a copy to a worker sees, so that the
// code editor can take the pieces as they are.

const PIECES = Symbol("text pieces");

/** The record, carrying `pieces`, whose join is its text to show. */
export function withTextPieces<T extends object>(record: T, pieces: readonly string[] | undefined): T {
  if (pieces !== undefined) Object.defineProperty(record, PIECES, { value: pieces, enumerable: false });
  return record;
}

export function textPiecesOf(record: object): readonly string[] | undefined {
  return (record as { [PIECES]?: readonly string[] })[PIECES];
}
