import { newId } from "./ids";

afterEach(() => vi.restoreAllMocks());

// Hands out the given draws one call at a time; a draw shorter than the
// array asked for is padded with 255, a byte the id must never use.
function drawing(...draws: number[][]) {
  const queue = [...draws];
  vi.spyOn(crypto, "getRandomValues").mockImplementation(<T extends ArrayBufferView | null>(array: T): T => {
    const bytes = array as unknown as Uint8Array;
    bytes.fill(255);
    bytes.set(queue.shift() ?? []);
    return array;
  });
}

describe("newId", () => {
  it("is nine base-36 characters, unlike the ids before it", () => {
    const ids = Array.from({ length: 200 }, newId);
    for (const id of ids) expect(id).toMatch(/^[0-9a-z]{9}$/);
    expect(new Set(ids).size).toBe(ids.length);
  });

  // Bytes of 252 and above would make the first characters of the alphabet
  // more likely than the rest; they are passed over, and drawn again for.
  it.each([
    ["uses every byte below 252", [[0, 35, 36, 71, 72, 251, 1, 2, 3]], "0z0z0z123"],
    ["passes over the bytes from 252 up", [[252, 253, 254, 255, 10, 11, 12, 13, 14, 15, 16, 17, 18]], "abcdefghi"],
    [
      "draws again until nine characters are found",
      [
        [252, 1, 2],
        [3, 4, 5, 6, 7, 8, 9],
      ],
      "123456789",
    ],
  ])("%s", (_what, draws, expected) => {
    drawing(...draws);
    expect(newId()).toBe(expected);
  });
});
