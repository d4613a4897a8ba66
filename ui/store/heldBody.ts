import { unzlibSync } from "fflate";
import type { ApiResponse } from "./records";

/**
 * A text kept deflated (zlib format): its UTF-8 bytes, which are its
 * Latin-1 bytes too when `ascii` is set.
 */
export interface PackedText {
  bytes: Uint8Array;
  /**
   * The length in UTF-16 units, as `String.length` counts, of the text it
   * stands for: that text, or the one its reader makes of it.
   */
  length: number;
  ascii: boolean;
}

export function unpackText(packed: PackedText): string {
  const bytes = unzlibSync(packed.bytes);
  // ASCII reads the same in every decoder; this one is the quickest in the engine.
  return new TextDecoder(packed.ascii ? "windows-1252" : "utf-8", { ignoreBOM: true }).decode(bytes);
}

// Lengths of the bodies held by heldResponse, read without unpacking.
const heldLengths = new WeakMap<object, () => number>();

/**
 * The answer as a history entry keeps it: the same fields in the same order,
 * with a body that is dropped for its packed copy once `packed` answers one.
 * Reading "body" (JSON.stringify, a spread) makes it again with `unpack`, so
 * whatever reads the record gets the text it had.
 */
export function heldResponse(
  response: ApiResponse,
  packed: Promise<PackedText | null>,
  unpack: (packed: PackedText) => string = unpackText,
): ApiResponse {
  const held = {} as ApiResponse;
  let plain: string | null = response.body;
  let kept: PackedText | null = null;
  // No closure here may hold the body itself: they all share one scope,
  // which would keep the body as long as the record lives.
  let replaced = false;
  for (const name of Object.keys(response)) {
    if (name !== "body") {
      Object.defineProperty(held, name, {
        value: response[name],
        writable: true,
        enumerable: true,
        configurable: true,
      });
      continue;
    }
    Object.defineProperty(held, "body", {
      enumerable: true,
      configurable: true,
      get: () => plain ?? unpack(kept!),
      set: (value: string) => {
        plain = value;
        kept = null;
        replaced = true;
      },
    });
  }
  heldLengths.set(held, () => (plain ?? kept!).length);
  void packed.then(
    (result) => {
      // A body set meanwhile stays as it was set.
      if (result === null || replaced || plain === null || result.length !== plain.length) return;
      kept = result;
      plain = null;
    },
    () => {},
  );
  return held;
}

/** The length of a held response's body, known without unpacking it; undefined for any other value. */
export function heldBodyLength(value: object): number | undefined {
  return heldLengths.get(value)?.();
}
