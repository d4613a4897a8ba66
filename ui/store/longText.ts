import { unzlibSync } from "fflate";

// A long text, such as a large answer's body, kept in the pieces it came in
// or was made in. The engine would make the join of many megabytes into one
// flat copy as soon as something read its characters, and that copy holds
// up the page for a noticeable while; so the pieces are handed on as they
// are and joined only where something needs one string, which flatText()
// says in its name. A large body travels:
//
// - split: the shell cuts it into pieces for the bridge (src/shell/long_answers.hpp);
// - read: ui/native/bridge.ts makes those pieces a LongText (invokeWithLongText);
// - laid out: the re-indenter hands the pieces to its worker and makes a
//   LongText of the laid-out text it decodes (ui/workbench/send/reindent.ts);
// - held: a history entry's copy too long to be stored drops its pieces for
//   a deflated copy (heldAs, below);
// - stored: JSON.stringify writes it through toJSON, byte for byte the
//   text (ui/store/persist.ts, orderedJson.ts);
// - drawn: the code editor builds its document from the pieces
//   (ui/workbench/code/CodeEditor.tsx).
//
// A LongText never changes what it says: records may share one, and what is
// kept of a record stays right.

/**
 * A text kept deflated (zlib format): its UTF-8 bytes, which are its
 * Latin-1 bytes too when `ascii` is set.
 */
export interface PackedText {
  bytes: Uint8Array;
  /**
   * The length in UTF-16 units, as `String.length` counts, of the text it
   * stands for: that text, or the one its reader makes of it.
   */
  length: number;
  ascii: boolean;
}

export function unpackText(packed: PackedText): string {
  const bytes = unzlibSync(packed.bytes);
  // ASCII reads the same in every decoder; this one is the quickest in the engine.
  return new TextDecoder(packed.ascii ? "windows-1252" : "utf-8", { ignoreBOM: true }).decode(bytes);
}

export class LongText {
  /** The length in UTF-16 units, as `String.length` counts. */
  readonly length: number;
  // Exactly one of the two holds the text: its pieces, or its deflated copy
  // with the reader that makes the text of it.
  #pieces: readonly string[] | null;
  #packed: { packed: PackedText; unpack: (packed: PackedText) => string } | null = null;

  private constructor(pieces: readonly string[], length: number) {
    this.#pieces = pieces;
    this.length = length;
    Object.freeze(this);
  }

  /** The text the pieces join to, which keeps them as they are. */
  static ofPieces(pieces: readonly string[]): LongText {
    const kept = Object.freeze(pieces.filter((piece) => piece !== ""));
    return new LongText(
      kept,
      kept.reduce((length, piece) => length + piece.length, 0),
    );
  }

  /**
   * Pieces whose join is the text, none empty. A text held deflated is
   * unpacked for it, as one piece.
   */
  get pieces(): readonly string[] {
    return this.#pieces ?? [this.#unpacked()];
  }

  /** Whether the text is held deflated now. */
  get held(): boolean {
    return this.#packed !== null;
  }

  /**
   * The text as one flat string: a copy of the whole made now, which holds
   * up the page for a while on many megabytes. Only for what needs one
   * string, such as a clipboard write or a message to a worker.
   */
  flatText(): string {
    if (this.#pieces === null) return this.#unpacked();
    return this.#pieces.length === 1 ? this.#pieces[0] : this.#pieces.join("");
  }

  /** What JSON.stringify writes for it: the text, as a JSON string. */
  toJSON(): string {
    return this.flatText();
  }

  /**
   * The same text, held by its pieces until `packed` gives it deflated (or
   * null), then by that alone; `unpack` makes the text of it again where it
   * is read. A deflated copy of another length is not taken.
   */
  heldAs(packed: Promise<PackedText | null>, unpack: (packed: PackedText) => string = unpackText): LongText {
    return LongText.#holdOnceMade(new LongText(this.pieces, this.length), packed, unpack);
  }

  // Apart from any scope that holds the pieces: the closure made here keeps
  // its whole scope alive for as long as the promise waits.
  static #holdOnceMade(text: LongText, packed: Promise<PackedText | null>, unpack: (packed: PackedText) => string) {
    void packed.then(
      (result) => {
        if (result === null || result.length !== text.length || text.#pieces === null) return;
        text.#packed = { packed: result, unpack };
        text.#pieces = null;
      },
      () => {},
    );
    return text;
  }

  #unpacked(): string {
    const { packed, unpack } = this.#packed!;
    return unpack(packed);
  }
}

/** A text field's value as one string; a long text is made flat for it. */
export function flatText(text: string | LongText): string {
  return typeof text === "string" ? text : text.flatText();
}
