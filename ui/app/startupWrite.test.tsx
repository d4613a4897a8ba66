// The first write after the start-up load: what storage holds already is not
// written again, and what the load repaired is.
import { act } from "@testing-library/react";
import { projectListText } from "../store/orderedJson";
import { STORAGE_KEYS } from "../store/storage";
import { entry, folder, project, request } from "../test/builders";
import { flushStoredState } from "../test/flushStorage";
import { model, startAppModel } from "./testing";

beforeEach(() => localStorage.clear());

describe("the first write after the start-up load", () => {
  const stored = projectListText([
    project("p1", {
      collections: [folder("0.1", { requests: [request({ id: "r1", name: "R1" })] })],
      history: [entry("h1")],
    }),
    project("p2"),
  ]);

  it("leaves a list that reads back unchanged as it is stored, and still writes the casing and width", () => {
    localStorage.setItem(STORAGE_KEYS.projects, stored);
    localStorage.setItem(STORAGE_KEYS.sidebarWidth, "614.4");
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    startAppModel();
    flushStoredState();
    expect(setItem.mock.calls.map(([key]) => key)).not.toContain(STORAGE_KEYS.projects);
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(stored);
    expect(localStorage.getItem(STORAGE_KEYS.sidebarWidth)).toBe("614");
    setItem.mockRestore();
  });

  it.each([
    [
      "a legacy request without its body type",
      (list: unknown[]) => JSON.stringify(list).replace(',"bodyType":"json"', ""),
    ],
    ["a folder without an id", (list: unknown[]) => JSON.stringify(list).replace('"id":"0.1",', "")],
    ["layout the page does not write", (list: unknown[]) => JSON.stringify(list, null, 2)],
  ])("writes the list again when the stored text has %s", (_label, spoil) => {
    const spoilt = spoil(JSON.parse(stored) as unknown[]);
    expect(spoilt).not.toBe(stored);
    localStorage.setItem(STORAGE_KEYS.projects, spoilt);
    startAppModel();
    flushStoredState();
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(projectListText(model.projects));
    expect(localStorage.getItem(STORAGE_KEYS.projects)).not.toBe(spoilt);
  });

  it("writes the first change after the load", () => {
    localStorage.setItem(STORAGE_KEYS.projects, stored);
    startAppModel();
    flushStoredState();
    act(() => model.setHistory((history) => [entry("h2"), ...history]));
    flushStoredState();
    expect(localStorage.getItem(STORAGE_KEYS.projects)).toBe(projectListText(model.projects));
    expect(model.history.map((h) => h.id)).toEqual(["h2", "h1"]);
  });
});
