// How much of the response pane's header row fits into the pane's width. The
// row is one line: the view tabs and the two actions always show, the rest
// yields in order when the pane is narrow (beside a wide side panel). Widths
// are those of the row's own type, with a little to spare; a time or size a
// little wider than reckoned is shortened with an ellipsis.

export interface HeaderContent {
  paneWidth: number;
  tabLabels: string[];
  /** The status chip's text ("200 OK"), time and size, or null without an answer. */
  answer: { chip: string; time: string; size: string } | null;
}

export interface HeaderLayout {
  /** Tighter spacing of the tabs and the row, for the narrowest panes. */
  compact: boolean;
  chip: boolean;
  timeAndSize: boolean;
  /** "Copy Body" and "Clear Console" written out, not as icons alone. */
  actionLabels: boolean;
}

const ENDS = 32;
const GAP = 16;
const COMPACT_GAP = 8;
// One character of a tab's label, with and without the wide spacing and the
// tab's own padding.
const TAB_CHAR = 8.2;
const TAB_PADDING = 8;
const COMPACT_TAB_CHAR = 7.7;
// The header texts and values: monospaced figures, bold capitals.
const VALUE_CHAR = 7.2;
const CHIP_FRAME = 22;
const TIME_LABEL = 32;
const SIZE_LABEL = 30;
// Divider with its spaces.
const DIVIDER = 25;
const ICON_ACTIONS = 2 * 24 + 8;
const ACTION_LABELS = 190;

function tabsWidth(labels: string[], compact: boolean): number {
  const text = labels.reduce((sum, label) => sum + label.length, 0);
  const gaps = Math.max(0, labels.length - 1) * (compact ? COMPACT_GAP : GAP);
  return compact ? text * COMPACT_TAB_CHAR + gaps : text * TAB_CHAR + labels.length * TAB_PADDING + gaps;
}

/**
 * What the header row shows at this width, in this order of importance: the
 * tabs and the action icons, then the status chip, then time and size, then
 * the actions' labels. Once one does not fit, nothing after it is shown.
 */
export function headerLayout({ paneWidth, tabLabels, answer }: HeaderContent): HeaderLayout {
  const inner = paneWidth - ENDS;
  const actions = answer ? ICON_ACTIONS : 0;
  const compact = tabsWidth(tabLabels, false) + (answer ? GAP + actions : 0) > inner;
  const layout: HeaderLayout = { compact, chip: false, timeAndSize: false, actionLabels: false };
  if (!answer || compact) return layout;

  let room = inner - tabsWidth(tabLabels, false) - GAP - actions;
  const steps: [keyof HeaderLayout, number][] = [
    ["chip", GAP + CHIP_FRAME + answer.chip.length * VALUE_CHAR],
    ["timeAndSize", 2 * DIVIDER + TIME_LABEL + SIZE_LABEL + (answer.time.length + answer.size.length) * VALUE_CHAR],
    ["actionLabels", ACTION_LABELS],
  ];
  for (const [part, width] of steps) {
    if (width > room) break;
    room -= width;
    layout[part] = true;
  }
  return layout;
}
