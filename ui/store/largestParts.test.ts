import { envMap, folder, project, request } from "../test/builders";
import { largestParts } from "./largestParts";

describe("the largest parts of a list", () => {
  const many = (n: number, size: number) =>
    Array.from({ length: n }, (_, i) => request({ id: `r${i}`, name: `R${i}`, body: "b".repeat(size) }));

  it("names a single large part itself, and a collection or environment spread over small ones as a whole", () => {
    const projects = [
      project("p", {
        name: "Shop",
        collections: [
          folder("0.1", { name: "Spread", requests: many(30, 50_000) }),
          folder("0.2", { name: "One", requests: [request({ name: "Big", body: "b".repeat(2_000_000) })] }),
        ],
        environments: envMap({
          Dev: Object.fromEntries(Array.from({ length: 40 }, (_, i) => [`v${i}`, "v".repeat(30_000)])),
          Wide: { euro: "€".repeat(200_000) },
        }),
      }),
    ];
    expect(largestParts(projects, 4).map((part) => [part.what, Math.round(part.bytes / 100_000) / 10])).toEqual([
      ['the request "Big" in the collection "One" of "Shop"', 2],
      ['the collection "Spread" of "Shop"', 1.5],
      ['the environment "Dev" of "Shop"', 1.2],
      // Two bytes a character once one is past U+00FF.
      ['the variable "euro" in the environment "Wide" of "Shop"', 0.4],
    ]);
  });
});
