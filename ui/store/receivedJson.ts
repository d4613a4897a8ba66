import limits from "../../configuration/limits.json";

// The deepest nesting of lists and objects taken from JSON that the page
// fetches itself; deeper replies are refused before they are parsed. The
// native side reads the same file for the replies it fetches.
export const JSON_DEPTH_LIMIT: number = limits.jsonDepthLimit;
