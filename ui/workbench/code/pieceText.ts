/**
 * The join of pieces, read by ranges without joining the whole: a range
 * that lies in one piece is a slice of it, one across pieces the join of
 * their slices.
 */
export class PieceText {
  readonly length: number;
  // Where each piece starts in the join.
  private readonly starts: number[] = [];

  constructor(private readonly pieces: readonly string[]) {
    let at = 0;
    for (const piece of pieces) {
      this.starts.push(at);
      at += piece.length;
    }
    this.length = at;
  }

  slice(from: number, to: number): string {
    from = Math.max(0, from);
    to = Math.min(this.length, to);
    if (from >= to) return "";
    let index = this.pieceAt(from);
    let text = "";
    for (let at = from; at < to; index++) {
      const start = this.starts[index];
      const piece = this.pieces[index];
      const end = Math.min(to, start + piece.length);
      text += piece.slice(at - start, end - start);
      at = end;
    }
    return text;
  }

  // The last piece that starts at or before `at`, skipping empty ones.
  private pieceAt(at: number): number {
    let low = 0;
    let high = this.starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle] <= at) low = middle;
      else high = middle - 1;
    }
    while (low < this.pieces.length - 1 && this.pieces[low].length === 0) low++;
    return low;
  }
}
