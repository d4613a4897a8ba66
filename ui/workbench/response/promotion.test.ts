import { nodeWorkerFactory } from "../send/testing/nodeWorker";
import {
  findPromotion,
  PAGE_PARSE_LIMIT,
  piecesMayHoldPromotion,
  piecesMayHoldPromotionInSlices,
  PROMOTION_WORKER_SOURCE,
  quickPromotion,
  quickPromotionOfPieces,
  readPromotion,
} from "./promotion";

// A JSON object padded past the size parsed on the page's thread.
function large(members: string): string {
  return `{${members}, "padding": "${"x".repeat(PAGE_PARSE_LIMIT)}"}`;
}

const card = { message: "m", latency: "14ms", region: "fra1", info: "i", technologies: ["a"] };
const cardBody =
  '"marketing": true, "message": "m", "latency": "14ms", "region": "fra1", "info": "i", "technologies": ["a"]';

describe("quickPromotion", () => {
  it("answers small bodies at once", () => {
    expect(quickPromotion(`{${cardBody}}`)).toEqual(card);
    expect(quickPromotion(`  {"\\u006darketing": 1, "technologies": []}`)).toEqual({
      ...card,
      message: "",
      latency: "",
      region: "",
      info: "",
      technologies: [],
    });
    expect(quickPromotion('{"marketing": false, "technologies": []}')).toBeNull();
  });

  it.each([
    ["an object that never names marketing", '{"a": 1, "items": [1, 2, 3]}'],
    ["a list", '[{"marketing": true, "technologies": []}]'],
  ])("rules out a small body, %s, without parsing", (_name, body) => {
    const parse = vi.spyOn(JSON, "parse");
    expect(quickPromotion(body)).toBeNull();
    expect(parse).not.toHaveBeenCalled();
    parse.mockRestore();
  });

  it.each([
    ["a top-level list", `[${large('"marketing": true, "technologies": []')}]`],
    ["an object that never names marketing", large('"a": 1')],
    ["text that is no object", `  "${"marketing".repeat(PAGE_PARSE_LIMIT / 8)}"`],
  ])("rules out %s without parsing", (_name, body) => {
    const parse = vi.spyOn(JSON, "parse");
    expect(quickPromotion(body)).toBeNull();
    expect(parse).not.toHaveBeenCalled();
    parse.mockRestore();
  });

  it.each([
    ["names marketing", large(cardBody)],
    ["may name it through an escape", large('"\\u006darketing": true, "technologies": []')],
  ])("leaves a large object that %s to the worker", (_name, body) => {
    expect(quickPromotion(body)).toBeUndefined();
  });
});

describe("a body in pieces", () => {
  const pad = `"padding": "${"x".repeat(PAGE_PARSE_LIMIT)}"`;

  it("is answered at once when short or no object, and left to a search otherwise", () => {
    expect(quickPromotionOfPieces([`{${cardBody},\n`, `"more": 1}`])).toEqual(card);
    expect(quickPromotionOfPieces(["\n", `  [${pad},\n`, "1]"])).toBeNull();
    expect(quickPromotionOfPieces(["\n", `  {${pad},\n`, '"a": 1}'])).toBeUndefined();
  });

  it.each([
    ["names it in a piece", [`{${pad},\n`, '"marketing": true}'], true],
    ["names it through an escape", [`{${pad},\n`, '"\\u006darketing": true}'], true],
    ["names it across two pieces cut inside a line", [`{${pad}, "mark`, 'eting": true}'], true],
    ["never names it", [`{${pad},\n`, '"market": true}'], false],
  ])("may hold the card when it %s", async (_name, pieces, may) => {
    expect(piecesMayHoldPromotion(pieces)).toBe(may);
    // Read in slices, one piece per slice here, the answer is the same.
    let clock = 0;
    const scheduler = { later: (run: () => void) => (setTimeout(run, 0), () => {}), now: () => (clock += 100) };
    const padded = [...Array<string>(3).fill('"a": 1,\n'), ...pieces];
    const sliced = [pieces, padded].map(
      (read) => new Promise((done) => piecesMayHoldPromotionInSlices(read, done, scheduler)),
    );
    expect(await Promise.all(sliced)).toEqual([may, may]);
  });
});

describe("findPromotion in a worker", () => {
  const workers = nodeWorkerFactory(PROMOTION_WORKER_SOURCE);

  it.each([
    ["a promotional body", large(cardBody), card],
    [
      "an escaped member name",
      large('"\\u006darketing": 1, "technologies": []'),
      { message: "", latency: "", region: "", info: "", technologies: [] },
    ],
    ["marketing false", large('"marketing": false, "technologies": []'), null],
    ["broken JSON", `{"marketing": true, "technologies": [`, null],
  ])("reads %s like the page does", async (_name, body, expected) => {
    expect(await findPromotion(body, workers)).toEqual(expected);
    expect(readPromotion(body)).toEqual(expected);
  });

  it("reads on the page when no worker can start", async () => {
    const failing = () => {
      throw new Error("no worker");
    };
    expect(await findPromotion(large(cardBody), failing)).toEqual(card);
    expect(await findPromotion(large(cardBody), null)).toEqual(card);
  });
});
