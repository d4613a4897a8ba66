import { zlibSync } from "fflate";
import { useEngineStorage, type EngineStorage } from "../test/engineStorage";
import { entry, project } from "../test/builders";
import { workspaceFileText } from "./files/fileForms";
import { LongText, unpackText, type PackedText } from "./longText";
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
const answer = (body: string | LongText): ApiResponse => ({
  status: 200,
  body,
  headers: { "content-type": "application/json" },
  time: "15ms",
  size: "1.00 KB",
  extra: { kept: true },
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// Cuts a text into pieces of `size`, as it may come.
const piecesOf = (text: string, size: number) =>
  Array.from({ length: Math.ceil(text.length / size) }, (_, i) => text.slice(i * size, (i + 1) * size));

describe("a long text", () => {
  it("keeps its pieces as they came, none empty, and cannot be changed", () => {
    const text = LongText.ofPieces(["ab", "", "c"]);
    expect(text.pieces).toEqual(["ab", "c"]);
    expect(text.length).toBe(3);
    expect(text.flatText()).toBe("abc");
    expect(Object.isFrozen(text) && Object.isFrozen(text.pieces)).toBe(true);
    expect(LongText.ofPieces([]).flatText()).toBe("");
  });

  it.each([
    ["ASCII", '{\n  "a": 1\n}'],
    ["characters past Latin-1 and a byte-order mark", '\uFEFF{\n  "€😀": "日"\n}'],
  ])("held deflated, reads as the text it holds, before and after packing (%s)", async (_name, body) => {
    const held = LongText.ofPieces(piecesOf(body, 4)).heldAs(Promise.resolve(packed(body)));
    const read = () => [held.flatText(), held.pieces.join(""), JSON.stringify(answer(held)), held.length];
    const expected = [body, body, JSON.stringify(answer(body)), body.length];
    expect(held.held).toBe(false);
    expect(read()).toEqual(expected);
    await settle();
    expect(held.held).toBe(true);
    expect(read()).toEqual(expected);
  });

  it("keeps its pieces when packing failed or gave a text of another length", async () => {
    const texts = [Promise.resolve(null), Promise.resolve(packed("[1, 2]")), Promise.reject(new Error("no"))].map(
      (made) => LongText.ofPieces(["[1", "]"]).heldAs(made),
    );
    await settle();
    for (const text of texts) {
      expect(text.held).toBe(false);
      expect(text.flatText()).toBe("[1]");
    }
  });
});

describe("stored and exported", () => {
  // Texts JSON writes with escapes, past Latin-1, and beyond the basic plane.
  const body = `{\n  "quote": "\\"",\n  "line": "a\\nb",\n  "€": "😀 ${"日本".repeat(50)}"\n}`;
  const small = '{\n  "small": true\n}';
  const written = (bodies: (string | LongText)[]) => {
    const history = bodies.map((body, i) => entry(`e${i}`, { response: answer(body) }));
    const projects = [project("p", { history })];
    persistState({ projects, methodCasing: "upper", sidebarWidth: 320 });
    return [storage.getItem(STORAGE_KEYS.projects), workspaceFileText(projects)];
  };

  it("writes a long text byte for byte as the plain text, in pieces and held deflated", async () => {
    const plain = written([body, small]);
    expect(JSON.parse(plain[0]!)[0].history[0].response.body).toBe(body);
    const inPieces = LongText.ofPieces(piecesOf(body, 7));
    const held = inPieces.heldAs(Promise.resolve(packed(body)));
    await settle();
    expect(held.held).toBe(true);
    expect(written([inPieces, small])).toEqual(plain);
    expect(written([held, small])).toEqual(plain);
  });

  it("leaves out an entry too long to store without unpacking it", async () => {
    const long = `"${"x".repeat(STORAGE_QUOTA_BYTES)}"`;
    const stored = (responses: ApiResponse[]) => {
      const history = responses.map((response, i) => entry(`e${i}`, { response }));
      const outcome = persistState({ projects: [project("p", { history })], methodCasing: "upper", sidebarWidth: 320 });
      return [outcome.projects, storage.getItem(STORAGE_KEYS.projects)];
    };
    const plain = stored([answer(small), answer(long)]);
    const unpack = vi.fn(unpackText);
    const heldLong = LongText.ofPieces([long]).heldAs(Promise.resolve(packed(long)), unpack);
    await settle();
    expect(heldLong.held).toBe(true);
    expect(stored([answer(small), answer(heldLong)])).toEqual(plain);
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
