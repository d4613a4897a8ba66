// The activity bar's width: the panel starts right of it.
export const ACTIVITY_BAR_WIDTH = 60;
export const MIN_SIDEBAR_WIDTH = 150;
export const MAX_SIDEBAR_WIDTH = 600;
export const MAX_SIDEBAR_SHARE = 0.6;

// The width for a pointer at `pointerX` in a window `innerWidth` wide. The
// share of the window is applied last, so a narrow window wins over the
// minimum and the width may carry a fraction.
export function sidebarWidthAt(pointerX: number, innerWidth: number): number {
  let width = pointerX - ACTIVITY_BAR_WIDTH;
  if (width < MIN_SIDEBAR_WIDTH) width = MIN_SIDEBAR_WIDTH;
  if (width > MAX_SIDEBAR_WIDTH) width = MAX_SIDEBAR_WIDTH;
  const cap = innerWidth * MAX_SIDEBAR_SHARE;
  if (width > cap) width = cap;
  return width;
}
