import { flatText, LongText } from "../../store/longText";
import { createReindenter, decodeInPieces, REINDENT_WORKER_SOURCE, reindentJson, type LaidOut } from "./reindent";
import { nodeWorkerFactory } from "./testing/nodeWorker";
import type { WorkerLike } from "./workerHost";

const native = (text: string) => JSON.stringify(JSON.parse(text), null, 2);

describe("reindentJson", () => {
  it.each([
    ["a one-line array", "[1,2,3]"],
    ["nested containers and empty ones", '{"a":{"b":[true,false,null]},"c":{},"d":[ ],"e":[{}]}'],
    ["white space of every kind between tokens", ' \t\r\n{ "a" :\n1 ,"b" : [ ] }\n'],
    ["a bare number", " 42 "],
    ["a bare string", '"text"'],
    ["a bare literal", "null"],
    ["a deep mix", '[[[["x"]]],{"k":[1,{"z":-2.5}]}]'],
    ["a long string of characters that take three bytes", `["${"€".repeat(5000)}",{"${"日".repeat(3000)}":1}]`],
  ])("lays out %s as JSON.stringify does", (_name, text) => {
    expect(reindentJson(text)).toBe(native(text));
  });

  it.each([
    ["integers beyond 2^53", '{"id":12345678901234567890}', '{\n  "id": 12345678901234567890\n}'],
    [
      "digits of fractions and exponents",
      "[1.0,-0,1e400,0.1000000000000000055511151231257827,2E-3]",
      "[\n  1.0,\n  -0,\n  1e400,\n  0.1000000000000000055511151231257827,\n  2E-3\n]",
    ],
    ["member order and duplicates", '{"b":1,"a":2,"b":3}', '{\n  "b": 1,\n  "a": 2,\n  "b": 3\n}'],
    ["integer-like keys in their place", '{"b":1,"2":2,"1":3}', '{\n  "b": 1,\n  "2": 2,\n  "1": 3\n}'],
    [
      "strings as written, escapes included",
      '["\\u00e9\\/","\\"q\\"","é"]',
      '[\n  "\\u00e9\\/",\n  "\\"q\\"",\n  "é"\n]',
    ],
    [
      "characters past U+FFFF and names that are not ASCII",
      '{"€😀":"😀","\uFEFFk":[]}',
      '{\n  "€😀": "😀",\n  "\uFEFFk": []\n}',
    ],
    ["control characters past ASCII", '["\u0080\u009F\u00FF"]', '[\n  "\u0080\u009F\u00FF"\n]'],
  ])("keeps %s", (_name, text, expected) => {
    expect(reindentJson(text)).toBe(expected);
  });

  it.each([
    ["HTML", "<html><body>hi</body></html>"],
    ["plain text", "hello"],
    ["the empty text", ""],
    ["white space only", "  \n "],
    ["a trailing comma", "[1,]"],
    ["a missing value", '{"a":}'],
    ["a member without a name", "{1:2}"],
    ["single quotes", "{'a':1}"],
    ["text after the value", '{"a":1} x'],
    ["two values", "1 2"],
    ["a leading zero", "012"],
    ["a bare minus", "-"],
    ["a dot without digits", "1."],
    ["an exponent without digits", "1e+"],
    ["a control character in a string", '"a\tb"'],
    ["an unknown escape", '"\\x41"'],
    ["a short unicode escape", '"\\u12g4"'],
    ["an unclosed string", '["abc'],
    ["an unclosed array", "[1,[2]"],
    ["mismatched brackets", '{"a":[1}]'],
    ["a byte-order mark", "\uFEFF{}"],
    ["a misspelt literal", "[tru]"],
    ["NaN", "NaN"],
  ])("leaves %s unchanged, as JSON.parse rejects it", (_name, text) => {
    expect(() => JSON.parse(text)).toThrow();
    expect(reindentJson(text)).toBe(text);
  });

  it("keeps a body whose indentation would blow it up beyond reason", () => {
    const depth = 100_000;
    const text = "[".repeat(depth) + "]".repeat(depth);
    expect(reindentJson(text)).toBe(text);
  });

  it("lays out deep but reasonable nesting", () => {
    const text = "[".repeat(40) + "1,2" + "]".repeat(40);
    expect(reindentJson(text)).toBe(native(text));
    // Many times longer laid out than written.
    const deeper = "[".repeat(60) + '"é"' + "]".repeat(60);
    expect(reindentJson(deeper)).toBe(native(deeper));
  });

  it("leaves text with a lone surrogate unchanged, as its UTF-8 bytes could not carry it", () => {
    const text = '["\uD83D"]';
    expect(JSON.parse(text)).toEqual(["\uD83D"]);
    expect(reindentJson(text)).toBe(text);
  });
});

describe("createReindenter", () => {
  const body = JSON.stringify({
    items: Array.from({ length: 300 }, (_, i) => ({ i, big: "9007199254740993", name: `é${i}` })),
  }).replace(/"9007199254740993"/g, "9007199254740993");
  const textOf = async (laidOut: Promise<LaidOut>) => flatText((await laidOut).text);

  it("re-indents large bodies in one worker, in pieces that join to the page's own result", async () => {
    const factory = nodeWorkerFactory(REINDENT_WORKER_SOURCE);
    const reindent = createReindenter({ createWorker: factory, workerThreshold: 1000 });
    const laidOut = await reindent(body);
    expect(laidOut.text).toBeInstanceOf(LongText);
    expect(flatText(laidOut.text)).toBe(reindentJson(body));
    expect(laidOut.kept).toBe(laidOut.text);
    expect(factory.started()).toBe(1);
    await expect(textOf(reindent("<p>not json</p>".repeat(100)))).resolves.toBe("<p>not json</p>".repeat(100));
    expect(factory.started()).toBe(1);
  });

  it("answers bodies sent at once each with its own result", async () => {
    const reindent = createReindenter({ createWorker: nodeWorkerFactory(REINDENT_WORKER_SOURCE), workerThreshold: 1 });
    const bodies = ["[1]", "<p>x</p>", body, '{"a":{}}'];
    await expect(Promise.all(bodies.map((b) => textOf(reindent(b))))).resolves.toEqual(bodies.map(reindentJson));
  });

  it("keeps a text longer than storage holds deflated for the history, which reads as the text shown", async () => {
    const reindent = createReindenter({
      createWorker: nodeWorkerFactory(REINDENT_WORKER_SOURCE),
      workerThreshold: 1,
      packFrom: 1000,
    });
    const notJson = `<p>${"text € ".repeat(400)}</p>`;
    for (const given of [body, notJson, LongText.ofPieces([notJson.slice(0, 999), notJson.slice(999)])]) {
      const laidOut = await reindent(given);
      const kept = laidOut.kept as LongText;
      await vi.waitFor(() => expect(kept.held).toBe(true));
      expect(kept.length).toBe(laidOut.text.length);
      expect(kept.flatText()).toBe(flatText(laidOut.text));
    }
    const small = await reindent("[1,2]");
    expect(small.kept).toBe(small.text);
  });

  it("hands a long text to the worker in the pieces it holds, cutting none that fits a message", async () => {
    const posted: unknown[] = [];
    const worker: WorkerLike = {
      onmessage: null,
      onerror: null,
      postMessage(message) {
        posted.push(message);
        const [id, , packFrom] = message as [number, string, number?];
        if (packFrom !== undefined) setTimeout(() => worker.onmessage?.({ data: [id, null, 0, false, false] }));
      },
      terminate() {},
    };
    const reindent = createReindenter({ createWorker: () => worker, workerThreshold: 1, packFrom: 99 });
    const given = LongText.ofPieces(['{"a":', " [1, 2]", "}"]);
    const laidOut = await reindent(given);
    expect(posted).toEqual([
      [1, '{"a":'],
      [1, " [1, 2]"],
      [1, "}", 99],
    ]);
    expect(laidOut.text).toBe(given);
  });

  it("starts its worker ahead when prepared, and the first body uses it", async () => {
    const factory = nodeWorkerFactory(REINDENT_WORKER_SOURCE);
    const reindent = createReindenter({ createWorker: factory, workerThreshold: 1000 });
    reindent.prepare();
    expect(factory.started()).toBe(1);
    await expect(textOf(reindent(body))).resolves.toBe(reindentJson(body));
    expect(factory.started()).toBe(1);
  });

  it("replaces a worker that laid out more than its bound once it is idle, and the next body uses the new one", async () => {
    const factory = nodeWorkerFactory(REINDENT_WORKER_SOURCE);
    const reindent = createReindenter({ createWorker: factory, workerThreshold: 1000, replaceAfter: 2 * body.length });
    for (let i = 0; i < 2; i++) await expect(textOf(reindent(body))).resolves.toBe(reindentJson(body));
    expect(factory.started()).toBe(2);
    expect(factory.running()).toBe(1);
    await expect(textOf(reindent(body))).resolves.toBe(reindentJson(body));
    expect(factory.started()).toBe(2);
  });

  it("hands the laid-out bytes back to the worker that made them once they are read", async () => {
    const made: ArrayBuffer[] = [];
    const handedBack: unknown[] = [];
    const worker: WorkerLike = {
      onmessage: null,
      onerror: null,
      postMessage(message) {
        const [id, piece, packFrom] = message as [number, string, number?];
        if (piece === undefined) handedBack.push(id);
        if (packFrom === undefined) return;
        const bytes = new TextEncoder().encode(reindentJson(piece));
        made.push(bytes.buffer);
        setTimeout(() => worker.onmessage?.({ data: [id, bytes.buffer, bytes.length, false, false] }));
      },
      terminate() {},
    };
    const reindent = createReindenter({ createWorker: () => worker, workerThreshold: 1 });
    await expect(textOf(reindent(body))).resolves.toBe(reindentJson(body));
    expect(handedBack).toEqual(made);
  });

  it("keeps small bodies on the page and falls back there when a worker fails", async () => {
    const factory = nodeWorkerFactory(REINDENT_WORKER_SOURCE);
    const small = createReindenter({ createWorker: factory, workerThreshold: 1 << 20 });
    await expect(textOf(small("[1,2]"))).resolves.toBe("[\n  1,\n  2\n]");
    expect(factory.started()).toBe(0);

    const failing = nodeWorkerFactory("throw new Error('no')");
    const broken = createReindenter({ createWorker: failing, workerThreshold: 1 });
    await expect(textOf(broken("[1]"))).resolves.toBe("[\n  1\n]");
    // A failed worker is not used again: the next body gets a new one.
    await expect(textOf(broken("[2]"))).resolves.toBe("[\n  2\n]");
    expect(failing.started()).toBe(2);
  });
});

describe("decodeInPieces", () => {
  const now = { later: (run: () => void) => (queueMicrotask(run), () => {}), now: () => 0 };
  it.each([
    ["lines of one byte a character", '{\n  "a": 1,\n  "b": [\n    true\n  ]\n}'.repeat(50), 7],
    ["characters cut between pieces", "€😀é\n".repeat(40) + "日".repeat(100), 5],
    ["a long line and no line break in reach", "x".repeat(300) + "\n" + "y".repeat(50), 16],
  ])("joins %s to the decoded text, each piece ending after a line break in reach", async (_name, text, size) => {
    const decoded = await decodeInPieces(new TextEncoder().encode(text), now, size);
    const pieces = decoded.pieces;
    expect(decoded.flatText()).toBe(text);
    expect(pieces.length).toBeGreaterThan(1);
    for (const piece of pieces.slice(0, -1)) expect(piece.endsWith("\n") || !piece.includes("\n")).toBe(true);
  });

  it("hands a text decoded over several frames on a frame after its last slice", async () => {
    const frames: (() => void)[] = [];
    // Each piece uses up a slice's time.
    let clock = 0;
    const slow = { later: (run: () => void) => (frames.push(run), () => {}), now: () => (clock += 20) };
    let done = false;
    const decoding = decodeInPieces(new TextEncoder().encode("a\nb\nc\n"), slow, 2).then((result) => {
      done = true;
      return result;
    });
    let slices = 1;
    while (frames.length > 0) {
      const next = frames.shift()!;
      await Promise.resolve();
      expect(done).toBe(false);
      next();
      slices++;
    }
    expect((await decoding).flatText()).toBe("a\nb\nc\n");
    // Three slices, then the frame that hands the text on.
    expect(slices).toBe(4);
  });

  it("hands a text decoded in one slice on at once", async () => {
    const later = vi.fn();
    const decoded = await decodeInPieces(new TextEncoder().encode("a\nb\n"), { later, now: () => 0 }, 2);
    expect(decoded.flatText()).toBe("a\nb\n");
    expect(later).not.toHaveBeenCalled();
  });
});
