import { errorText } from "./errorText";

describe("errorText", () => {
  it.each([
    ["plain text, as native services reject", "Permission denied", "Permission denied"],
    ["an error's message", new TypeError("not a function"), "not a function"],
    ["an error's name when it has no message", new DOMException("", "QuotaExceededError"), "QuotaExceededError"],
    ["anything else as text", 404, "404"],
    ["nothing at all", undefined, "undefined"],
  ])("gives %s", (_what, reason, expected) => {
    expect(errorText(reason)).toBe(expected);
  });
});
