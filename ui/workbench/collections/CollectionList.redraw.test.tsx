import { render } from "@testing-library/react";
import type { Folder } from "../../store/records";
import { folder, request as saved } from "../../test/builders";
import { CollectionList, type CollectionListProps } from "./CollectionList";
import { lineSpan } from "./treeLines";

// Each tree works out the lines in view every time it is drawn.
vi.mock("./treeLines", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./treeLines")>();
  return { ...actual, lineSpan: vi.fn(actual.lineSpan) };
});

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

beforeEach(() => {
  // jsdom lays nothing out: the panel gets a view to measure the trees in.
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(300);
});
afterEach(() => vi.restoreAllMocks());

describe("CollectionList drawing", () => {
  it("draws again only the tree whose collection changed, and measures none for a change that moves nothing", () => {
    const trees = ["a", "b", "c"].map((id) => collection(id, [request(`${id}1`), request(`${id}2`)]));
    const { rerender } = render(list(trees, [{ id: "p" }]));
    vi.mocked(lineSpan).mockClear();
    const measure = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect");

    const typed = { ...trees[1], requests: [request("b1", "https://api.test/b1?q"), trees[1].requests[1]] };
    rerender(list([trees[0], typed, trees[2]], [{ id: "p", edited: true }]));
    expect(lineSpan).toHaveBeenCalledTimes(1);
    expect(measure).not.toHaveBeenCalled();

    // A new request makes the tree taller, which may move what is in view.
    const grown = { ...typed, requests: [...typed.requests, request("b3")] };
    rerender(list([trees[0], grown, trees[2]], [{ id: "p", edited: true }]));
    expect(measure).toHaveBeenCalled();
  });

  it("draws every tree of a long list in order, and again only the one whose collection changed", () => {
    const trees = Array.from({ length: 40 }, (_, n) => collection(`c${n}`, [request(`c${n}r`)]));
    const { rerender, container } = render(list(trees, [{ id: "p" }]));
    const shown = () => [...container.querySelectorAll('[data-testid="request-row"]')].map((row) => row.textContent);
    expect(shown()).toHaveLength(40);
    expect(shown()[33]).toContain("c33r");
    vi.mocked(lineSpan).mockClear();

    const edited = [...trees];
    edited[33] = { ...trees[33], requests: [request("c33r", "https://api.test/c33r?q")] };
    rerender(list(edited, [{ id: "p", edited: true }]));
    expect(lineSpan).toHaveBeenCalledTimes(1);
    expect(shown()[33]).toContain("https://api.test/c33r?q");

    // One collection fewer at the front moves every later tree up a place.
    rerender(list(edited.slice(1), [{ id: "p" }]));
    expect(shown()).toHaveLength(39);
    expect(shown()[32]).toContain("https://api.test/c33r?q");
  });
});
