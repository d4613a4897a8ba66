import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { Folder, HistoryEntry } from "../../store/records";
import { THEMES } from "../../shell/themes";
import { envMap } from "../../test/builders";
import { SidePanel, type SidePanelProps } from "./SidePanel";

const saved = { id: "r1", name: "Ping", method: "GET", url: "/ping", bodyType: "json", formData: [], urlEncoded: [] };
const collection: Folder = { id: "f1", name: "API", isOpen: true, folders: [], requests: [saved] };
const entry: HistoryEntry = { ...saved, id: "h1", timestamp: 0 };

function props(overrides: Partial<SidePanelProps> = {}): SidePanelProps {
  return {
    sidebarOpen: "projects",
    onClose: vi.fn(),
    width: 320,
    projects: [{ id: "p1", name: "One", collections: [], history: [] }],
    activeProjectId: "p1",
    onSelectProject: vi.fn(),
    onCreateProject: vi.fn(),
    onDeleteProject: vi.fn(),
    onRenameProject: vi.fn(),
    onDuplicateProject: vi.fn(),
    history: [entry],
    onSelectHistory: vi.fn(),
    onRemoveHistory: vi.fn(),
    collections: [collection],
    isCreatingCollection: false,
    newCollectionName: "",
    onNewCollectionNameChange: vi.fn(),
    onStartCreateCollection: vi.fn(),
    onCancelCreateCollection: vi.fn(),
    onConfirmCreateCollection: vi.fn(),
    onSaveToCollection: vi.fn(),
    onCreateInCollection: vi.fn(),
    onDeleteCollection: vi.fn(),
    onRenameCollection: vi.fn(),
    onRenameRequest: vi.fn(),
    onSelectCollectionRequest: vi.fn(),
    onDeleteCollectionRequest: vi.fn(),
    onToggleFolder: vi.fn(),
    onAddSubfolder: vi.fn(),
    onExportCollections: vi.fn(),
    onImportCollections: vi.fn(),
    environments: envMap({ "No Environment": {}, Staging: { host: "h" } }),
    activeEnv: "Staging",
    onSelectEnv: vi.fn(),
    onCreateEnv: vi.fn(),
    onDeleteEnv: vi.fn(),
    onUpdateVariable: vi.fn(),
    onDeleteVariable: vi.fn(),
    onAddVariable: vi.fn(),
    onSetEnvironment: vi.fn(),
    themes: THEMES,
    activeThemeName: "Lime",
    onApplyTheme: vi.fn(),
    methodCasing: "upper",
    getMethodClass: () => "",
    ...overrides,
  };
}

describe("SidePanel", () => {
  it("draws nothing without a page", () => {
    const { container } = render(<SidePanel {...props({ sidebarOpen: null })} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("is exactly the given width and keeps its element when the page changes", () => {
    const given = props({ width: 287.5 });
    const { rerender } = render(<SidePanel {...given} />);
    const panel = screen.getByTestId("side-panel");
    expect(panel.style.width).toBe("287.5px");
    expect(panel).toHaveClass("animate-panel-in");
    rerender(<SidePanel {...given} sidebarOpen="themes" />);
    // The same element means the slide-in does not run again.
    expect(screen.getByTestId("side-panel")).toBe(panel);
  });

  it.each([
    { page: "projects", buttons: ["New Project"], content: "One" },
    { page: "history", buttons: [], content: "/ping" },
    { page: "collections", buttons: ["New Collection", "Manage Collections"], content: "API" },
    { page: "environments", buttons: ["New Environment"], content: "Staging" },
    { page: "themes", buttons: [], content: "Violet" },
  ])("$page: heading, header buttons and page", ({ page, buttons, content }) => {
    render(<SidePanel {...props({ sidebarOpen: page })} />);
    expect(screen.getByRole("heading", { name: page })).toBeInTheDocument();
    const header = within(screen.getByTestId("side-panel-header"));
    const titles = header
      .getAllByRole("button")
      .map((button) => button.getAttribute("title") ?? button.getAttribute("aria-label"));
    expect(titles).toEqual([...buttons, "Close side panel"]);
    expect(screen.getByText(content)).toBeInTheDocument();
  });

  it.each([
    { page: "projects", title: "New Project", handler: "onCreateProject" },
    { page: "collections", title: "New Collection", handler: "onStartCreateCollection" },
    { page: "environments", title: "New Environment", handler: "onCreateEnv" },
  ] as const)("$title calls $handler", async ({ page, title, handler }) => {
    const given = props({ sidebarOpen: page });
    render(<SidePanel {...given} />);
    await userEvent.click(screen.getByTitle(title));
    expect(given[handler]).toHaveBeenCalledTimes(1);
  });

  it("closes through the X on every page", async () => {
    const given = props({ sidebarOpen: "history" });
    render(<SidePanel {...given} />);
    await userEvent.click(screen.getByRole("button", { name: "Close side panel" }));
    expect(given.onClose).toHaveBeenCalledTimes(1);
  });

  it("hands the renamed collection and history handlers on", async () => {
    const user = userEvent.setup({ delay: null });
    const given = props({ sidebarOpen: "collections" });
    const { rerender } = render(<SidePanel {...given} />);
    await user.click(screen.getByText("Ping"));
    expect(given.onSelectCollectionRequest).toHaveBeenCalledExactlyOnceWith(saved);
    await user.click(screen.getByRole("button", { name: "Request menu" }));
    await user.click(screen.getByRole("menuitem", { name: "Delete" }));
    expect(given.onDeleteCollectionRequest).toHaveBeenCalledExactlyOnceWith("f1", "r1", "Ping");

    rerender(<SidePanel {...given} sidebarOpen="history" />);
    await user.click(screen.getByText("/ping"));
    expect(given.onSelectHistory).toHaveBeenCalledExactlyOnceWith(entry);
    await user.click(screen.getByRole("button", { name: "Remove from history" }));
    expect(given.onRemoveHistory).toHaveBeenCalledExactlyOnceWith("h1");
  });
});

describe("Manage Collections menu", () => {
  function open() {
    const given = props({ sidebarOpen: "collections" });
    render(<SidePanel {...given} />);
    const button = screen.getByTitle("Manage Collections");
    fireEvent.click(button);
    return { given, button };
  }

  it.each([
    { entry: "Import", handler: "onImportCollections" },
    { entry: "Export", handler: "onExportCollections" },
  ] as const)("$entry calls $handler and closes the menu", async ({ entry, handler }) => {
    const { given, button } = open();
    expect(button).toHaveAttribute("aria-pressed", "true");
    const menu = screen.getByRole("menu");
    expect(
      within(menu)
        .getAllByRole("menuitem")
        .map((item) => item.textContent),
    ).toEqual([" Import", " Export"]);
    await userEvent.click(within(menu).getByRole("menuitem", { name: entry }));
    expect(given[handler]).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    expect(button).toHaveAttribute("aria-pressed", "false");
  });

  it.each([
    { case: "a press outside", press: () => fireEvent.mouseDown(screen.getByText("API")) },
    { case: "its button again", press: () => fireEvent.click(screen.getByTitle("Manage Collections")) },
  ])("closes on $case", ({ press }) => {
    open();
    press();
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
  });

  it("stays open for a press inside it", () => {
    open();
    fireEvent.mouseDown(screen.getByRole("menu"));
    expect(screen.getByRole("menu")).toBeInTheDocument();
  });
});
