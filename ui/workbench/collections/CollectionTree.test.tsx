import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { Mock } from "vitest";
import type { Folder, Request } from "../../store/records";
import { getMethodClass } from "../editor/methods";
import { CollectionList } from "./CollectionList";
import { CollectionTree } from "./CollectionTree";
import { LINE_HEIGHT } from "./treeLines";
import type { TreeCallbacks } from "./treeTypes";

function saved(id: string, name: string, method: string, url: string): Request {
  return { id, name, method, url, bodyType: "json", formData: [], urlEncoded: [] };
}

const ping = saved("r-ping", "Ping", "GET", "/ping");
const listUsers = saved("r-list", "List users", "PATCH", "/users");
const getAdmin = saved("r-admin", "Get admin", "GET", "");

const collections: Folder[] = [
  {
    id: "f-api",
    name: "API",
    isOpen: true,
    requests: [ping],
    folders: [
      {
        id: "f-users",
        name: "Users",
        isOpen: true,
        requests: [listUsers],
        folders: [{ id: "f-admin", name: "Admin", isOpen: true, folders: [], requests: [getAdmin] }],
      },
    ],
  },
  { id: "f-empty", name: "Empty", isOpen: false, folders: [], requests: [] },
  { id: "f-closed", name: "Closed", isOpen: false, folders: [], requests: [saved("r-hidden", "Hidden", "GET", "/")] },
];

type Handler = Exclude<keyof TreeCallbacks, "methodCasing" | "getMethodClass">;
const HANDLERS: Handler[] = [
  "onToggleFolder",
  "onAddSubfolder",
  "onCreateInCollection",
  "onSaveToCollection",
  "onRenameCollection",
  "onDeleteCollection",
  "onSelectRequest",
  "onRenameRequest",
  "onDeleteRequest",
];

function renderTree(methodCasing = "upper") {
  type Spy = Mock<(...args: unknown[]) => void>;
  const calls = Object.fromEntries(HANDLERS.map((name) => [name, vi.fn()])) as Record<Handler, Spy>;
  render(
    <CollectionList
      collections={collections}
      isCreating={false}
      newName=""
      onNewNameChange={vi.fn()}
      onStartCreate={vi.fn()}
      onCancelCreate={vi.fn()}
      onConfirmCreate={vi.fn()}
      methodCasing={methodCasing}
      getMethodClass={(method) => `chip-${method}`}
      {...calls}
    />,
  );
  // Each handler but the expected one must stay silent.
  const onlyCalled = (expected: Handler, ...args: unknown[]) => {
    for (const name of HANDLERS) {
      if (name === expected) expect(calls[name], name).toHaveBeenCalledExactlyOnceWith(...args);
      else expect(calls[name], name).not.toHaveBeenCalled();
    }
  };
  return { calls, onlyCalled };
}

const folderRow = (name: string) => screen.getByText(name).parentElement as HTMLElement;
const menuButton = (name: string) => within(folderRow(name)).getByTitle("Menu");
const requestRow = (name: string) => screen.getByText(name).closest("[data-testid=request-row]") as HTMLElement;
const requestButton = (name: string) => within(requestRow(name)).getByRole("button", { name: "Request menu" });
const menuEntries = () =>
  within(screen.getByRole("menu"))
    .getAllByRole("menuitem")
    .map((item) => item.textContent);

const FOLDER_ENTRIES = [
  { entry: "New Subfolder", handler: "onAddSubfolder", withName: false },
  { entry: "New Request", handler: "onCreateInCollection", withName: false },
  { entry: "Save Current", handler: "onSaveToCollection", withName: false },
  { entry: "Rename", handler: "onRenameCollection", withName: true },
  { entry: "Delete", handler: "onDeleteCollection", withName: true },
] as const;

const FOLDERS = [
  { folder: "API", id: "f-api", depth: 0 },
  { folder: "Admin", id: "f-admin", depth: 2 },
];

describe("CollectionTree folder menu", () => {
  it.each(FOLDERS.flatMap((folder) => FOLDER_ENTRIES.map((entry) => ({ ...folder, ...entry }))))(
    "$entry on $folder (depth $depth) calls $handler and closes",
    async ({ folder, id, entry, handler, withName }) => {
      const user = userEvent.setup({ delay: null });
      const { onlyCalled } = renderTree();
      await user.click(menuButton(folder));
      expect(menuEntries()).toEqual([" New Subfolder", " New Request", " Save Current", " Rename", " Delete"]);
      await user.click(screen.getByRole("menuitem", { name: entry }));
      if (withName) onlyCalled(handler, id, folder);
      else onlyCalled(handler, id);
      expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    },
  );
});

describe("CollectionTree request menu", () => {
  it.each([
    { request: "Ping", requestId: "r-ping", folderId: "f-api", depth: 0 },
    { request: "Get admin", requestId: "r-admin", folderId: "f-admin", depth: 2 },
  ])("acts on $request in its own folder (depth $depth)", async ({ request, requestId, folderId }) => {
    const user = userEvent.setup({ delay: null });
    const first = renderTree();
    await user.click(requestButton(request));
    expect(menuEntries()).toEqual([" Rename", " Delete"]);
    await user.click(screen.getByRole("menuitem", { name: "Rename" }));
    first.onlyCalled("onRenameRequest", requestId, request);
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();

    const { onDeleteRequest } = first.calls;
    await user.click(requestButton(request));
    await user.click(screen.getByRole("menuitem", { name: "Delete" }));
    expect(onDeleteRequest).toHaveBeenCalledExactlyOnceWith(folderId, requestId, request);
    expect(first.calls.onSelectRequest).not.toHaveBeenCalled();
  });
});

describe("CollectionTree presses", () => {
  it.each([
    { target: "API", id: "f-api" },
    { target: "Admin", id: "f-admin" },
    { target: "Empty", id: "f-empty" },
  ])("a press on the $target row toggles it", async ({ target, id }) => {
    const { onlyCalled } = renderTree();
    await userEvent.click(screen.getByText(target));
    onlyCalled("onToggleFolder", id);
  });

  it("a press on a saved request hands on the stored record", async () => {
    const { onlyCalled } = renderTree();
    await userEvent.click(screen.getByText("Get admin"));
    onlyCalled("onSelectRequest", getAdmin);
  });

  it("pressing a Menu button toggles no folder", async () => {
    const { calls } = renderTree();
    await userEvent.click(menuButton("Users"));
    expect(calls.onToggleFolder).not.toHaveBeenCalled();
  });
});

describe("CollectionTree menu closing", () => {
  it.each([
    { case: "a press outside the item", press: () => fireEvent.mouseDown(document.body) },
    { case: "a press on another collection", press: () => fireEvent.mouseDown(screen.getByText("Empty")) },
    { case: "its button again", press: () => fireEvent.click(menuButton("API")) },
  ])("closes on $case", ({ press }) => {
    renderTree();
    fireEvent.click(menuButton("API"));
    expect(screen.getByRole("menu")).toBeInTheDocument();
    press();
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
  });

  it("stays open for presses inside the item's block, subfolders included", () => {
    renderTree();
    fireEvent.click(menuButton("API"));
    fireEvent.mouseDown(screen.getByText("Admin"));
    fireEvent.mouseDown(screen.getByRole("menu"));
    expect(menuEntries()).toContain(" New Subfolder");
  });

  it.each([
    { case: "the folder above it", press: () => screen.getByText("API") },
    { case: "a request of the folder above", press: () => screen.getByText("Ping") },
  ])("closes a subfolder's menu on a press on $case, keeping that folder's own menu", ({ press }) => {
    renderTree();
    fireEvent.click(menuButton("API"));
    fireEvent.click(menuButton("Users"));
    expect(screen.getAllByRole("menu")).toHaveLength(2);
    fireEvent.mouseDown(press());
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    expect(within(folderRow("API")).getByRole("menu")).toBeInTheDocument();
  });

  it("a request's button toggles its menu, and the next Menu press opens the folder's own", () => {
    renderTree();
    fireEvent.click(requestButton("Ping"));
    fireEvent.click(requestButton("Ping"));
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    fireEvent.click(menuButton("API"));
    expect(menuEntries()).toEqual([" New Subfolder", " New Request", " Save Current", " Rename", " Delete"]);
  });

  it("switches from the folder's menu to a request's, and the Menu button then closes it", () => {
    renderTree();
    fireEvent.click(menuButton("API"));
    fireEvent.click(requestButton("Ping"));
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    expect(menuEntries()).toEqual([" Rename", " Delete"]);
    fireEvent.click(menuButton("API"));
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
  });

  it("forgets the request when closed from outside", () => {
    renderTree();
    fireEvent.click(requestButton("Ping"));
    fireEvent.mouseDown(document.body);
    fireEvent.click(menuButton("API"));
    expect(menuEntries()).toContain(" New Subfolder");
  });
});

describe("CollectionTree drawing", () => {
  it("draws subfolders above requests and hides the content of a closed folder", () => {
    renderTree();
    const users = screen.getByText("Users");
    expect(users.compareDocumentPosition(screen.getByText("Ping")) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(screen.queryByText("Hidden")).not.toBeInTheDocument();
  });

  it.each([
    { folder: "Empty", marker: "empty" },
    { folder: "Closed", marker: "closed" },
    { folder: "API", marker: "open" },
  ])("marks $folder as $marker", ({ folder, marker }) => {
    renderTree();
    expect(within(folderRow(folder)).getByLabelText(marker)).toBeInTheDocument();
  });

  it.each([
    { casing: "upper", chip: "PATCH" },
    { casing: "lower", chip: "patch" },
  ])("draws a saved request's method as $chip for $casing, and (No URL) for an empty URL", ({ casing, chip }) => {
    renderTree(casing);
    expect(within(requestRow("List users")).getByText(chip)).toHaveClass("chip-PATCH");
    expect(within(requestRow("Get admin")).getByText("(No URL)")).toBeInTheDocument();
  });

  it("still draws a saved request that has no method, read from a file", () => {
    const bare = {
      id: "r-bare",
      name: "Bare",
      url: "/bare",
      bodyType: "json",
      formData: [],
      urlEncoded: [],
    } as unknown as Request;
    const folder: Folder = { id: "f", name: "Imported", isOpen: true, folders: [], requests: [bare] };
    const noop = () => {};
    render(
      <CollectionTree
        item={folder}
        depth={0}
        methodCasing="upper"
        getMethodClass={getMethodClass}
        {...(Object.fromEntries(HANDLERS.map((name) => [name, noop])) as unknown as Pick<TreeCallbacks, Handler>)}
      />,
    );
    expect(requestRow("Bare")).toHaveTextContent("/bare");
  });
});

describe("CollectionTree depth", () => {
  // One collection of `levels` open levels, each with one request.
  function chain(levels: number): Folder {
    let inner: Folder[] = [];
    for (let level = levels; level >= 1; level--) {
      inner = [
        {
          id: `0.${level}`,
          name: `L${level}`,
          isOpen: true,
          folders: inner,
          requests: [saved(`r${level}`, `R${level}`, "GET", "/")],
        },
      ];
    }
    return inner[0];
  }

  function renderChain(levels: number, scrolling = false) {
    const noop = () => {};
    const tree = (
      <CollectionTree
        item={chain(levels)}
        depth={0}
        methodCasing="upper"
        getMethodClass={getMethodClass}
        {...(Object.fromEntries(HANDLERS.map((name) => [name, noop])) as unknown as Pick<TreeCallbacks, Handler>)}
      />
    );
    render(scrolling ? <div data-scroll-area>{tree}</div> : tree);
  }

  const ancestors = (element: Element) => {
    let count = 0;
    for (let at = element.parentElement; at; at = at.parentElement) count++;
    return count;
  };

  it("draws deep folders as flat rows, so the page does not nest with them", () => {
    renderChain(30);
    const items = screen.getAllByTestId("tree-item");
    expect(items).toHaveLength(30);
    expect(new Set(items.map(ancestors)).size).toBe(1);
    // Subfolders above requests still, level by level.
    const order = [
      ...document.querySelectorAll(
        "[data-testid=tree-item] span.truncate, [data-testid=request-row] .truncate.text-xs",
      ),
    ].map((e) => e.textContent);
    expect(order.slice(0, 3)).toEqual(["L1", "L2", "L3"]);
    expect(order.slice(-3)).toEqual(["R3", "R2", "R1"]);
  });

  it("shows 100 levels of a 4,000-level collection, says that more lie below, and offers no subfolder at the last level", () => {
    renderChain(4000);
    expect(screen.getAllByTestId("tree-item")).toHaveLength(100);
    expect(screen.getByText("1 folder nested too deep to show")).toBeInTheDocument();
    expect(screen.getAllByTestId("request-row")).toHaveLength(100);
    expect(screen.queryByText("L101")).toBeNull();
    fireEvent.click(menuButton("L100"));
    expect(menuEntries()).toEqual([" New Request", " Save Current", " Rename", " Delete"]);
    fireEvent.click(menuButton("L100"));
    fireEvent.click(menuButton("L99"));
    expect(menuEntries()).toContain(" New Subfolder");
  });

  describe("in a panel that scrolls it", () => {
    // jsdom lays nothing out: the panel is given a view 300 pixels high,
    // scrolled down by `scrolled`, and the tree's top moves up with it.
    let view = 300;
    let scrolled = 0;
    beforeEach(() => {
      view = 300;
      scrolled = 0;
      vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
        return this.hasAttribute("data-scroll-area") ? view : 0;
      });
      vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
        const top = this.hasAttribute("data-scroll-area") ? 0 : -scrolled;
        return {
          top,
          bottom: top,
          left: 0,
          right: 0,
          width: 0,
          height: 0,
          x: 0,
          y: top,
          toJSON: () => ({}),
        } as DOMRect;
      });
    });
    afterEach(() => vi.restoreAllMocks());

    const scrollTo = (to: number) => {
      scrolled = to;
      fireEvent.scroll(document.querySelector("[data-scroll-area]")!);
    };
    // The height the tree takes: blanks plus the rows drawn.
    const drawnHeight = () =>
      [...document.querySelector("[data-scroll-area] > div")!.children].reduce((sum, child) => {
        const element = child as HTMLElement;
        if (element.dataset.testid === "tree-item") return sum + LINE_HEIGHT.folder;
        if (element.dataset.testid === "request-row") return sum + LINE_HEIGHT.request;
        return sum + parseFloat(element.style.height);
      }, 0);
    // 30 folder rows and 30 request rows.
    const TREE_HEIGHT = 30 * LINE_HEIGHT.folder + 30 * LINE_HEIGHT.request;

    it.each([
      { at: "the top", scrolled: 0, shown: ["L1", "L5"], hidden: ["L30", "R1"] },
      { at: "the middle", scrolled: 1200, shown: ["L30", "R25"], hidden: ["L1", "R1"] },
      { at: "the bottom", scrolled: TREE_HEIGHT - 300, shown: ["R1", "R3"], hidden: ["L1", "L30"] },
    ])("draws only the rows near the view at $at, in a tree of its full height", ({ scrolled: to, shown, hidden }) => {
      renderChain(30, true);
      scrollTo(to);
      for (const name of shown) expect(screen.getByText(name)).toBeInTheDocument();
      for (const name of hidden) expect(screen.queryByText(name)).toBeNull();
      expect(screen.queryAllByTestId("tree-item").length + screen.queryAllByTestId("request-row").length).toBeLessThan(
        60,
      );
      expect(drawnHeight()).toBe(TREE_HEIGHT);
    });

    it("draws every row while the view has no height", () => {
      view = 0;
      renderChain(30, true);
      expect(screen.getAllByTestId("tree-item")).toHaveLength(30);
      expect(screen.getAllByTestId("request-row")).toHaveLength(30);
    });

    it("keeps a folder's menu open while its row is scrolled away and back", () => {
      renderChain(30, true);
      fireEvent.click(menuButton("L1"));
      expect(screen.getByRole("menu")).toBeInTheDocument();
      scrollTo(TREE_HEIGHT - 300);
      expect(screen.queryByText("L1")).toBeNull();
      scrollTo(0);
      expect(within(folderRow("L1").parentElement!).getByRole("menu")).toBeInTheDocument();
    });
  });
});
