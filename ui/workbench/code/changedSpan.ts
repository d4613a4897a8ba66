/**
 * The one change that turns `old` into `text`: the span between their
 * common start and common end. Drawing a new value then touches only the
 * lines that differ, which for one answer after another is often one line.
 * `old` must be the editor's document as text, whose line breaks are line
 * feeds; a `text` with a carriage return is replaced whole, as its line
 * breaks may differ from the document's without any visible difference.
 */
export function changedSpan(old: string, text: string): { from: number; to: number; insert: string } {
  if (text.includes("\r")) return { from: 0, to: old.length, insert: text };
  const most = Math.min(old.length, text.length);
  let start = 0;
  while (start < most && old.charCodeAt(start) === text.charCodeAt(start)) start++;
  let end = 0;
  while (end < most - start && old.charCodeAt(old.length - 1 - end) === text.charCodeAt(text.length - 1 - end)) end++;
  return { from: start, to: old.length - end, insert: text.slice(start, text.length - end) };
}
