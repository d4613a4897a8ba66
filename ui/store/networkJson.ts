import limits from "../../configuration/limits.json";

// JSON that comes from the network is read only when it nests no deeper
// than this: every later walk of the value then stays shallow. The native
// side reads the same file and refuses replies past the same depth.
export const NETWORK_JSON_DEPTH_LIMIT: number = limits.jsonDepthLimit;

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const OPENERS = new Set([0x5b, 0x7b]); // [ {
const CLOSERS = new Set([0x5d, 0x7d]); // ] }

// The deepest nesting of lists and objects in `text`, brackets inside
// strings left out; the count stops once it passes `stopAfter`.
export function jsonNestingDepth(text: string, stopAfter = Infinity): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let at = 0; at < text.length && deepest <= stopAfter; at++) {
    const c = text.charCodeAt(at);
    if (inString) {
      if (c === BACKSLASH) at++;
      else if (c === QUOTE) inString = false;
    } else if (c === QUOTE) {
      inString = true;
    } else if (OPENERS.has(c)) {
      deepest = Math.max(deepest, ++depth);
    } else if (CLOSERS.has(c) && depth > 0) {
      depth--;
    }
  }
  return deepest;
}

// The value of a JSON text from the network; throws on a text that is no
// JSON or that nests deeper than the limit.
export function readNetworkJson(text: string, limit = NETWORK_JSON_DEPTH_LIMIT): unknown {
  if (jsonNestingDepth(text, limit) > limit) throw new Error(`the reply nests deeper than ${limit} levels`);
  return JSON.parse(text);
}
