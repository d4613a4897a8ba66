// The engine parses and lays out the preview's frame in the page's own
// process and thread, so the whole window stands still meanwhile: about a
// second per megabyte of HTML when painting on the processor, ten seconds or
// more for 10 MB. From this length the preview is drawn only once asked for;
// a shorter one holds the window up for little more than a tenth of a second.
export const PREVIEW_ASKS_FROM_LENGTH = 128 * 1024;

/** Whether the preview of a body this long waits until the user asks for it. */
export function previewAsksFirst(bodyLength: number): boolean {
  return bodyLength >= PREVIEW_ASKS_FROM_LENGTH;
}

const NOT_ASCII = /[^\x00-\x7f]/;

/**
 * The size in UTF-8 of the text the pieces make, without joining them (a
 * surrogate pair split between two pieces counts two bytes more).
 */
export function utf8Size(pieces: readonly string[]): number {
  let bytes = 0;
  for (const piece of pieces) {
    bytes += piece.length;
    if (!NOT_ASCII.test(piece)) continue;
    for (let at = 0; at < piece.length; at++) {
      const code = piece.charCodeAt(at);
      if (code < 0x80) continue;
      if (code < 0x800) {
        bytes += 1;
      } else if (code >= 0xd800 && code < 0xdc00 && isLowSurrogate(piece.charCodeAt(at + 1))) {
        // Two units, four bytes.
        bytes += 2;
        at++;
      } else {
        // Three bytes; a lone surrogate is written as U+FFFD, three as well.
        bytes += 2;
      }
    }
  }
  return bytes;
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code < 0xe000;
}

/**
 * The label of the button that draws the preview, with the answer's size in
 * the units of the size the pane shows beside it (kilobytes of 1024 bytes).
 */
export function showPreviewLabel(utf8Bytes: number): string {
  const kilobytes = Math.round(utf8Bytes / 1024);
  const size = kilobytes < 1024 ? `${kilobytes} KB` : `${(utf8Bytes / 1024 / 1024).toFixed(1)} MB`;
  return `Show preview (${size})`;
}
