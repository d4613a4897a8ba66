export const INITIAL_PANE_HEIGHT = 320;
export const STATUS_BAR_HEIGHT = 32;
const MIN_PANE_HEIGHT = 100;
// Room the request half keeps above the pane.
const KEPT_ABOVE = 200;

/**
 * The pane's height for a pointer at `pointerY` in a window `innerHeight`
 * high: its top edge follows the pointer, at least 100 pixels, and then at
 * most the window's height less 200 (which wins in a very low window).
 */
export function paneHeight(innerHeight: number, pointerY: number): number {
  let height = innerHeight - pointerY - STATUS_BAR_HEIGHT;
  if (height < MIN_PANE_HEIGHT) height = MIN_PANE_HEIGHT;
  if (height > innerHeight - KEPT_ABOVE) height = innerHeight - KEPT_ABOVE;
  return height;
}
