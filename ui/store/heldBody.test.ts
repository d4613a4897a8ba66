import { zlibSync } from "fflate";
import { useEngineStorage, type EngineStorage } from "../test/engineStorage";
import { entry, project } from "../test/builders";
import { heldResponse, unpackText, type PackedText } from "./heldBody";
import { persistState, STORAGE_QUOTA_BYTES } from "./persist";
import type { ApiResponse } from "./records";
import { STORAGE_KEYS } from "./storage";

let storage: EngineStorage;
let restore: () => void;
beforeEach(() => ({ storage, restore } = useEngineStorage()));
afterEach(() => restore());

function packed(text: string): PackedText {
  const ascii = !/[^\u0000-\u007f]/.test(text);
  return { bytes: zlibSync(new TextEncoder().encode(text)), length: text.length, ascii };
}

// An answer as the send flow shows it, its body neither first nor last.
const answer = (body: string): ApiResponse => ({
  status: 200,
  body,
  headers: { "content-type": "application/json" },
  time: "15ms",
  size: "1.00 KB",
  extra: { kept: true },
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("heldResponse", () => {
  it.each([
    ["ASCII", '{\n  "a": 1\n}'],
    ["characters past Latin-1 and a byte-order mark", '\uFEFF{\n  "€😀": "日"\n}'],
  ])("reads as the answer it holds, before and after packing (%s)", async (_name, body) => {
    const shown = answer(body);
    const held = heldResponse(shown, Promise.resolve(packed(body)));
    const read = () => [JSON.stringify(held), Object.keys(held), { ...held }];
    const expected = [JSON.stringify(shown), Object.keys(shown), shown];
    expect(read()).toEqual(expected);
    await settle();
    expect(read()).toEqual(expected);
    expect(held.body).toBe(body);
  });

  it("keeps the plain body when packing failed, and a body set meanwhile", async () => {
    const failed = heldResponse(answer("[1]"), Promise.resolve(null));
    await settle();
    expect(failed.body).toBe("[1]");

    let pack: (result: PackedText) => void = () => {};
    const replaced = heldResponse(answer("[1]"), new Promise((resolve) => (pack = resolve)));
    replaced.body = "[2]";
    pack(packed("[1]"));
    await settle();
    expect(replaced.body).toBe("[2]");
  });

  it("is stored as the plain answer is, and one too long to store is left out without being unpacked", async () => {
    const small = '{\n  "small": true\n}';
    const long = `"${"x".repeat(STORAGE_QUOTA_BYTES)}"`;
    const stored = (responses: ApiResponse[]) => {
      const history = responses.map((response, i) => entry(`e${i}`, { response }));
      const outcome = persistState({ projects: [project("p", { history })], methodCasing: "upper", sidebarWidth: 320 });
      return [outcome.projects, storage.getItem(STORAGE_KEYS.projects)];
    };
    const plain = stored([answer(small), answer(long)]);
    const longPacked = packed(long);
    const unpack = vi.fn(() => new Uint8Array());
    const heldLong = heldResponse(answer(long), Promise.resolve(longPacked));
    const heldSmall = heldResponse(answer(small), Promise.resolve(packed(small)));
    await settle();
    Object.defineProperty(longPacked, "bytes", { get: unpack });
    expect(stored([heldSmall, heldLong])).toEqual(plain);
    expect(plain[0]).toEqual({ status: "trimmed", historyKept: null, notStored: 1, largerThanStorage: 1 });
    expect(unpack).not.toHaveBeenCalled();
  });
});

describe("unpackText", () => {
  it("gives back characters that windows-1252 would read otherwise", () => {
    const text = "\u0080\u009f\u00ff€";
    expect(unpackText(packed(text))).toBe(text);
  });
});
