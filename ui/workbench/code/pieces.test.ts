import type { Text } from "@codemirror/state";
import { buildRest, pieceEnd, textOf, type PieceScheduler } from "./pieces";

// Runs every slice at once and lets each slice take one piece only.
function stepScheduler(): PieceScheduler & { slices: number } {
  let clock = 0;
  const scheduler = {
    slices: 0,
    later(callback: () => void) {
      scheduler.slices++;
      queueMicrotask(callback);
      return () => {};
    },
    now: () => (clock += 1000),
  };
  return scheduler;
}

function built(text: string, from: number, scheduler: PieceScheduler): Promise<Text> {
  return new Promise((resolve) => buildRest([text], from, resolve, scheduler));
}

describe("pieceEnd", () => {
  it.each([
    ["ends after the last line break in reach", "ab\ncd\nef", 0, 7, 6],
    ["cuts at the size without a line break", "abcdefgh", 0, 4, 4],
    ["keeps CR and LF together", "ab\r\ncd", 0, 3, 4],
    ["stops at the end of the text", "abc", 1, 100, 3],
    ["looks only after the start", "a\nbcdef", 2, 3, 5],
  ])("%s", (_name, text, from, size, end) => {
    expect(pieceEnd(text, from, size)).toBe(end);
  });
});

describe("buildRest", () => {
  const long = (unit: string, count: number) => unit.repeat(count);

  it.each([
    ["LF lines", long('  "key": "value",\n', 12_000)],
    ["CRLF lines", long("line\r\n", 40_000)],
    ["lone CR breaks", long("line\r", 40_000)],
    ["one long line", long("x", 200_000)],
    ["a trailing line break", long("ab\n", 30_000) + "\n"],
  ])("builds the same text as one split for %s", async (_name, text) => {
    const head = pieceEnd(text, 0, 1000);
    const scheduler = stepScheduler();
    const rest = await built(text, head, scheduler);
    const whole = textOf(text.slice(0, head)).append(rest);
    expect(whole.eq(textOf(text))).toBe(true);
    expect(scheduler.slices).toBeGreaterThan(1);
  });

  const lines = Array.from({ length: 5 }, (_, t) =>
    Array.from({ length: 3000 }, (_, i) => `  "t${t}-${i}": ${i},\n`).join(""),
  );
  // Cut in a line, between a CR and its LF, after a lone CR, and after a
  // text that is a whole line.
  const crlf = long("a line\r\n", 20_000);
  const cut = [crlf.slice(0, 5000), crlf.slice(5000, 80_007), crlf.slice(80_007, 120_000) + "x\r", "\r\n", "\ny"];
  it.each([
    ["after line breaks", [...lines, "}"]],
    ["anywhere", cut],
  ])("builds the join of several texts cut %s, in their order, none lost or doubled", async (_name, texts) => {
    const head = pieceEnd(texts[0], 0, 1000);
    const rest = await new Promise<Text>((resolve) => buildRest(texts, head, resolve, stepScheduler()));
    expect(
      textOf(texts[0].slice(0, head))
        .append(rest)
        .eq(textOf(texts.join(""))),
    ).toBe(true);
  });

  it("gives an empty rest when nothing is left", async () => {
    expect((await built("abc", 3, stepScheduler())).length).toBe(0);
  });

  it("stops building once abandoned", () => {
    let pending: (() => void) | null = null;
    const scheduler: PieceScheduler = {
      later(callback) {
        pending = callback;
        return () => (pending = null);
      },
      now: () => 0,
    };
    const done = vi.fn();
    const cancel = buildRest(["x\n".repeat(100_000)], 0, done, scheduler);
    expect(pending).not.toBeNull();
    cancel();
    expect(pending).toBeNull();
    expect(done).not.toHaveBeenCalled();
  });
});
