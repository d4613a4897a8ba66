import { entry, envMap, folder, project, request } from "../test/builders";
import { projectListText } from "../store/orderedJson";
import { withoutHistory } from "../store/persist";
import type { Project } from "../store/records";
import { nodeWorkerFactory } from "../workbench/send/testing/nodeWorker";
import { LIST_SIZE_WORKER_SOURCE, listSizeMeasurer } from "./listSizeWorker";

// The bytes the page would store for the list without history, counted here
// on the text the page writes.
function storedBare(projects: Project[]): number {
  const text = projectListText(withoutHistory(projects));
  return /[^\u0000-\u00ff]/.test(text) ? text.length * 2 : text.length;
}

describe("measuring a project list on a worker", () => {
  const sizes = listSizeMeasurer(nodeWorkerFactory(LIST_SIZE_WORKER_SOURCE));
  afterAll(() => sizes.stop());

  it.each([
    [
      "a Latin-1 list with history",
      () => [project("p1", { history: [entry("h", { body: "b".repeat(500) })], collections: [folder("0.1")] })],
    ],
    [
      "a list with one character past U+00FF",
      () => [project("p1", { collections: [folder("0.1", { requests: [request({ id: "r", body: "\u20ac" })] })] })],
    ],
    // Index-like names come first in a plain object; the size stays.
    [
      "environments held as Maps, in an order an object would change",
      () => [
        project("p1", { environments: envMap({ "No Environment": {}, b: { "10": "ten", "2": "two" }, "1": {} }) }),
      ],
    ],
  ])("gives the bytes the page stores for %s, history left out", async (_label, make) => {
    const projects = make();
    expect(await sizes.measure(projects)).toBe(storedBare(projects));
  });

  it("answers null where it cannot measure", async () => {
    expect(listSizeMeasurer(null).available).toBe(false);
    expect(await listSizeMeasurer(null).measure([project("p")])).toBeNull();
    // A function cannot be sent to a worker.
    const broken = listSizeMeasurer(nodeWorkerFactory(LIST_SIZE_WORKER_SOURCE));
    expect(await broken.measure([project("p", { name: (() => "x") as unknown as string })])).toBeNull();
    broken.stop();
  });
});
