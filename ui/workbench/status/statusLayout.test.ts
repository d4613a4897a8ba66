import { shownStatusItems, type StatusContent } from "./statusLayout";

const ok = { label: "200 OK", time: "21ms", size: "0.05 KB" };

function content(fields: Partial<StatusContent>): StatusContent {
  return {
    barWidth: 1140,
    pageWidth: 1200,
    notice: false,
    activeEnv: "No Environment",
    upload: null,
    answer: ok,
    ...fields,
  };
}

// Bar widths: 1140 without a side panel at 1200; 986 and 536 beside the
// narrowest and the widest panel at 1200; 336 beside the widest at 1000.
describe("shownStatusItems", () => {
  it.each<[string, Partial<StatusContent>, string[]]>([
    ["everything in a wide bar", {}, ["address", "answer", "answerDetail", "environment", "version"]],
    [
      "a signed-in user too",
      { upload: "Cloud Active" },
      ["address", "answer", "answerDetail", "environment", "upload", "version"],
    ],
    [
      "launch week beside the narrowest panel: time and size yield",
      { barWidth: 986, notice: true },
      ["address", "answer", "environment", "version"],
    ],
    [
      "the same without the notice: all",
      { barWidth: 986 },
      ["address", "answer", "answerDetail", "environment", "version"],
    ],
    ["launch week beside the widest panel", { barWidth: 536, notice: true }, ["address"]],
    ["the widest panel without the notice", { barWidth: 536 }, ["address", "answer", "environment"]],
    ["the least bar in launch week: the readiness alone", { barWidth: 336, notice: true }, []],
    ["the least bar otherwise: the answer's status", { barWidth: 336 }, ["answer"]],
    [
      "no answer: its room goes to the next items",
      { barWidth: 536, answer: null },
      ["address", "environment", "version"],
    ],
    [
      "an error status reads longer",
      { barWidth: 336, answer: { label: "404 Error", time: "1ms", size: "0 KB" } },
      ["answer"],
    ],
    // Once an item does not fit, none after it shows, even a smaller one.
    [
      "a long upload text stops the rest",
      { barWidth: 600, upload: "Synced 10:15:00 in the afternoon" },
      ["answer", "environment"],
    ],
    [
      "a long environment name counts as shortened",
      { barWidth: 986, notice: true, activeEnv: "x".repeat(200) },
      ["address", "answer", "environment", "version"],
    ],
    [
      "under 1024 pixels of page: no version",
      { barWidth: 786, pageWidth: 1000 },
      ["address", "answer", "answerDetail", "environment"],
    ],
    ["under 768: neither address nor time and size", { barWidth: 700, pageWidth: 760 }, ["answer", "environment"]],
    [
      "under 640: no upload state",
      { barWidth: 600, pageWidth: 600, upload: "Cloud Active" },
      ["answer", "environment"],
    ],
  ])("%s", (_case, fields, shown) => {
    expect([...shownStatusItems(content(fields))].sort()).toEqual(shown);
  });

  it("never shows more in a narrower bar", () => {
    for (const notice of [false, true]) {
      let previous = Infinity;
      for (let width = 1400; width >= 300; width -= 10) {
        const count = shownStatusItems(content({ barWidth: width, notice, upload: "Cloud Active" })).size;
        expect(count).toBeLessThanOrEqual(previous);
        previous = count;
      }
    }
  });
});
