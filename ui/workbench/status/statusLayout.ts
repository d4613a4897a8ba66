// Which of the status bar's items fit into the bar. The bar is one line 32
// pixels high, so an item that has no room yields whole rather than being
// drawn over its neighbour; the readiness capsule always stays and shortens
// its label instead. Widths are those of the bar's own type, with a little to
// spare; a text a little wider than reckoned is shortened with an ellipsis.

export type StatusItem = "environment" | "upload" | "answer" | "answerDetail" | "version" | "address";

export interface StatusContent {
  /** The bar's own width. */
  barWidth: number;
  /** The page's width, which sets the steps at 640, 768 and 1024 pixels. */
  pageWidth: number;
  notice: boolean;
  activeEnv: string;
  /** The upload text while someone is signed in, else null. */
  upload: string | null;
  /** The last answer's status text as shown ("200 OK"), time and size, or null. */
  answer: { label: string; time: string; size: string } | null;
}

const ENDS = 32; // 16 pixels at both ends
const GROUP_GAP = 16; // between the groups and the launch notice
const NOTICE = 118;
const READINESS = 104;
// Space, divider and space in front of each further item on the left.
const LEAD = 25;
const RIGHT_GAP = 16;
const VERSION = 106;
const ADDRESS = 110;

// Widths of one character: small capitals with wide spacing, the bold
// status text, and the time and size text.
const LABEL_CHAR = 6.4;
const STATUS_CHAR = 6.6;
const DETAIL_CHAR = 5.8;
// Past this the environment's name is shortened rather than pushing out
// the items after it.
const LONGEST_ENV = 140;

const labelWidth = (text: string) => text.length * LABEL_CHAR;

interface Candidate {
  item: StatusItem;
  side: "left" | "right";
  width: number;
}

// In order of importance: the last answer first, since the response pane's
// own status chip yields early; what is also shown elsewhere in the window
// yields first (the environment is in the request bar, the answer's time and
// size in the response pane, the version in the settings' About card).
function candidates(content: StatusContent): Candidate[] {
  const { pageWidth, activeEnv, upload, answer } = content;
  const list: Candidate[] = [];
  if (answer) list.push({ item: "answer", side: "left", width: LEAD + 34 + answer.label.length * STATUS_CHAR });
  list.push({ item: "environment", side: "left", width: LEAD + 24 + Math.min(labelWidth(activeEnv), LONGEST_ENV) });
  if (upload !== null && pageWidth >= 640)
    list.push({ item: "upload", side: "left", width: LEAD + 34 + labelWidth(upload) });
  if (pageWidth >= 768) list.push({ item: "address", side: "right", width: ADDRESS });
  if (pageWidth >= 1024) list.push({ item: "version", side: "right", width: VERSION });
  if (answer && pageWidth >= 768) {
    list.push({
      item: "answerDetail",
      side: "left",
      width: 56 + (answer.time.length + answer.size.length) * DETAIL_CHAR,
    });
  }
  return list;
}

/**
 * The items shown besides the readiness capsule. While the launch notice
 * shows, it sits in the middle and each group has half of the rest; without
 * it the groups share the bar. Items are taken in order of importance, and
 * once one does not fit, none after it on the same side is shown.
 */
export function shownStatusItems(content: StatusContent): Set<StatusItem> {
  const shown = new Set<StatusItem>();
  const inner = content.barWidth - ENDS;
  const half = (inner - NOTICE - 2 * GROUP_GAP) / 2;
  const room = content.notice
    ? { left: half - READINESS, right: half }
    : { left: inner - GROUP_GAP - READINESS, right: 0 };
  const stopped = { left: false, right: false };
  let rightItems = 0;
  for (const { item, side, width } of candidates(content)) {
    // Without the notice both groups draw from the one room on the left.
    const pool = content.notice ? side : "left";
    const need = side === "right" && rightItems > 0 ? width + RIGHT_GAP : width;
    if (stopped[pool] || need > room[pool]) {
      stopped[pool] = true;
      continue;
    }
    room[pool] -= need;
    if (side === "right") rightItems += 1;
    shown.add(item);
  }
  return shown;
}
