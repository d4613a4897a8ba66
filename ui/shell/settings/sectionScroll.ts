// How far below the pane's top a section stops when a navigation entry is pressed.
export const SECTION_SCROLL_MARGIN = 40;

// The pane's scroll position for a section: the section's distance from the
// pane's own top edge, measured as if the pane were at its top, less the
// margin. Measuring from the overlay's top instead would count the top space
// and the header, which do not scroll, and hide the section's heading.
export function sectionScrollTop(section: Element, pane: Element): number {
  const distance = section.getBoundingClientRect().top - pane.getBoundingClientRect().top + pane.scrollTop;
  return distance - SECTION_SCROLL_MARGIN;
}
