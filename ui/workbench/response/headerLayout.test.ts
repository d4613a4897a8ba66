import { headerLayout, type HeaderContent } from "./headerLayout";

const HTML_TABS = ["Response Body", "Preview", "Headers"];
const ok = { chip: "200 OK", time: "21ms", size: "0.05 KB" };

function layout(fields: Partial<HeaderContent>) {
  const { compact, chip, timeAndSize, actionLabels } = headerLayout({
    paneWidth: 1140,
    tabLabels: HTML_TABS,
    answer: ok,
    ...fields,
  });
  return [compact, chip, timeAndSize, actionLabels];
}

// Pane widths: 1140 without a side panel at 1200; 816 beside the default
// panel; 536 beside the widest; 336 beside the widest at 1000.
describe("headerLayout", () => {
  it.each<[string, Partial<HeaderContent>, boolean[]]>([
    ["everything written out", {}, [false, true, true, true]],
    ["beside the default panel the actions keep their icons only", { paneWidth: 816 }, [false, true, true, false]],
    ["beside the widest panel time and size yield", { paneWidth: 536 }, [false, true, false, false]],
    ["the least pane: closer tabs and the icons", { paneWidth: 336 }, [true, false, false, false]],
    [
      "the least pane without an answer has room for the tabs",
      { paneWidth: 336, answer: null },
      [false, false, false, false],
    ],
    [
      "two tabs leave room for time and size",
      { paneWidth: 700, tabLabels: ["Response Body", "Headers"] },
      [false, true, true, false],
    ],
    ["the same with three tabs", { paneWidth: 700 }, [false, true, true, false]],
    [
      "a long time and size yield together",
      { paneWidth: 700, answer: { ...ok, time: "123456789ms", size: "123456789.00 KB" } },
      [false, true, false, false],
    ],
    // Labels come after time and size: when those yield, so do the labels.
    [
      "the labels never show without time and size",
      { paneWidth: 900, answer: { ...ok, size: "9".repeat(60) } },
      [false, true, false, false],
    ],
  ])("%s", (_case, fields, expected) => {
    expect(layout(fields)).toEqual(expected);
  });

  it("never shows more in a narrower pane", () => {
    let previous = Infinity;
    for (let width = 1400; width >= 300; width -= 10) {
      const [compact, ...shown] = layout({ paneWidth: width });
      const count = shown.filter(Boolean).length - (compact ? 1 : 0);
      expect(count).toBeLessThanOrEqual(previous);
      previous = count;
    }
  });
});
