import { fireEvent, render, screen } from "@testing-library/react";
import type { Folder } from "../../store/records";
import { folder, request as saved } from "../../test/builders";
import { CollectionList, type CollectionListProps } from "./CollectionList";
import { LINE_HEIGHT } from "./treeLines";

const request = (id: string, url = `https://api.test/${id}`) => saved({ id, name: id, url });
const collection = (id: string, requests: Folder["requests"]) => folder(id, { isOpen: true, requests });

const calls = {
  onNewNameChange: vi.fn(),
  onStartCreate: vi.fn(),
  onCancelCreate: vi.fn(),
  onConfirmCreate: vi.fn(),
  onToggleFolder: vi.fn(),
  onAddSubfolder: vi.fn(),
  onCreateInCollection: vi.fn(),
  onSaveToCollection: vi.fn(),
  onRenameCollection: vi.fn(),
  onDeleteCollection: vi.fn(),
  onSelectRequest: vi.fn(),
  onRenameRequest: vi.fn(),
  onDeleteRequest: vi.fn(),
  getMethodClass: () => "",
};

// The side panel hands the list all of its own properties, the project list
// among them, which changes with every keystroke in a saved request.
function list(collections: Folder[], projects: unknown[]) {
  const props = { ...calls, collections, isCreating: false, newName: "", methodCasing: "upper", projects };
  return (
    <div data-scroll-area>
      <CollectionList {...(props as CollectionListProps)} />
    </div>
  );
}

// jsdom lays nothing out: the panel is given a view 300 pixels high,
// scrolled down by `scrolled`, and the list's top moves up with it.
let scrolled = 0;
beforeEach(() => {
  scrolled = 0;
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.hasAttribute("data-scroll-area") ? 300 : 0;
  });
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const top = this.hasAttribute("data-scroll-area") ? 0 : -scrolled;
    return { top, bottom: top, left: 0, right: 0, width: 0, height: 0, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
  });
});
afterEach(() => vi.restoreAllMocks());

const shown = () => [...document.querySelectorAll('[data-testid="request-row"]')].map((row) => row.textContent);
// Blanks and gaps by their height, rows by the height of their kind.
const drawnHeight = () =>
  [...document.querySelector("[data-scroll-area] > div > div")!.children].reduce((sum, child) => {
    const element = child as HTMLElement;
    if (element.dataset.testid === "tree-item") return sum + LINE_HEIGHT.folder;
    if (element.dataset.testid === "request-row") return sum + LINE_HEIGHT.request;
    if (element.classList.contains("h-1")) return sum + LINE_HEIGHT.gap;
    return sum + parseFloat(element.style.height);
  }, 0);

describe("CollectionList drawing", () => {
  it("measures nothing for a change that moves nothing, and again for one that does", () => {
    const trees = ["a", "b", "c"].map((id) => collection(id, [request(`${id}1`), request(`${id}2`)]));
    const { rerender } = render(list(trees, [{ id: "p" }]));
    const measure = vi.mocked(HTMLElement.prototype.getBoundingClientRect);
    measure.mockClear();

    const typed = { ...trees[1], requests: [request("b1", "https://api.test/b1?q"), trees[1].requests[1]] };
    rerender(list([trees[0], typed, trees[2]], [{ id: "p", edited: true }]));
    expect(measure).not.toHaveBeenCalled();
    expect(shown()[2]).toContain("https://api.test/b1?q");

    // A new request makes the list taller, which may move what is in view.
    const grown = { ...typed, requests: [...typed.requests, request("b3")] };
    rerender(list([trees[0], grown, trees[2]], [{ id: "p", edited: true }]));
    expect(measure).toHaveBeenCalled();
  });

  it("draws only the rows in view of 50,000 collections, in a list of their full height", () => {
    const trees = Array.from({ length: 50_000 }, (_, n) => collection(`c${n}`, [request(`c${n}r`)]));
    const each = LINE_HEIGHT.folder + LINE_HEIGHT.request;
    const height = trees.length * each + (trees.length - 1) * LINE_HEIGHT.gap;
    const { rerender } = render(list(trees, [{ id: "p" }]));
    const rows = () => screen.queryAllByTestId("tree-item").length + screen.queryAllByTestId("request-row").length;
    expect(rows()).toBeLessThan(40);
    expect(shown()[0]).toContain("c0r");
    expect(drawnHeight()).toBe(height);

    scrolled = height - 300;
    fireEvent.scroll(document.querySelector("[data-scroll-area]")!);
    expect(rows()).toBeLessThan(40);
    expect(shown().at(-1)).toContain("c49999r");
    expect(drawnHeight()).toBe(height);

    // One collection fewer at the front moves every later one up a place.
    rerender(list(trees.slice(1), [{ id: "p" }]));
    expect(drawnHeight()).toBe(height - each - LINE_HEIGHT.gap);
    expect(shown().at(-1)).toContain("c49999r");
  });
});
