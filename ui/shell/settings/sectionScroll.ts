// How far above a section the pane stops when a navigation entry is pressed.
export const SECTION_SCROLL_MARGIN = 40;

// The pane's scroll position for a section: the section's distance from the
// overlay's top edge (top space, header and the pane's own spacing included),
// measured as if the pane were at its top, less the margin.
export function sectionScrollTop(section: Element, overlay: Element, pane: Element): number {
  const distance = section.getBoundingClientRect().top - overlay.getBoundingClientRect().top + pane.scrollTop;
  return distance - SECTION_SCROLL_MARGIN;
}
