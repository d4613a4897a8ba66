import { paneHeight } from "./paneHeight";

describe("paneHeight", () => {
  it.each([
    ["follows the pointer", 800, 368, 400],
    ["above the window's top: the window less 200", 800, -50, 600],
    ["exactly at the cap", 800, 168, 600],
    ["on the status bar: 100", 800, 780, 100],
    ["below the window: 100", 800, 900, 100],
    ["a very low window: the cap wins over the minimum", 250, 200, 50],
  ])("%s", (_name, innerHeight, pointerY, height) => {
    expect(paneHeight(innerHeight, pointerY)).toBe(height);
  });
});
