import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { HistoryEntry, Project } from "../../store/records";
import { THEMES } from "../../shell/themes";
import { HistoryList } from "./HistoryList";
import { ProjectList } from "./ProjectList";
import { ThemeList } from "./ThemeList";

function project(id: string, name = `Project ${id}`): Project {
  return { id, name, collections: [], history: [] };
}

function renderProjects(projects: Project[], activeProjectId: string) {
  const handlers = {
    onSelectProject: vi.fn(),
    onDeleteProject: vi.fn(),
    onRenameProject: vi.fn(),
    onDuplicateProject: vi.fn(),
  };
  render(<ProjectList projects={projects} activeProjectId={activeProjectId} {...handlers} />);
  const cards = screen.getAllByTestId("project-card");
  return { handlers, cards };
}

describe("ProjectList", () => {
  it.each([
    { case: "a single project", ids: ["a"], active: "a", deletable: [false] },
    { case: "the selected card among several", ids: ["a", "b", "c"], active: "b", deletable: [true, false, true] },
    { case: "a single project that is not selected", ids: ["a"], active: "gone", deletable: [false] },
    { case: "a selection naming no project", ids: ["a", "b"], active: "gone", deletable: [true, true] },
  ])("offers delete only for other projects while more than one exists: $case", ({ ids, active, deletable }) => {
    const { cards } = renderProjects(
      ids.map((id) => project(id)),
      active,
    );
    expect(cards.map((card) => within(card).queryByRole("button", { name: "Delete project" }) !== null)).toEqual(
      deletable,
    );
  });

  it("selects a pressed card; its buttons call their handler alone", async () => {
    const user = userEvent.setup({ delay: null });
    const { handlers, cards } = renderProjects([project("a", "Alpha"), project("b", "Beta")], "a");
    await user.click(within(cards[1]).getByText("Beta"));
    expect(handlers.onSelectProject).toHaveBeenCalledExactlyOnceWith("b");

    await user.click(within(cards[1]).getByRole("button", { name: "Rename project" }));
    await user.click(within(cards[1]).getByRole("button", { name: "Duplicate project" }));
    await user.click(within(cards[1]).getByRole("button", { name: "Delete project" }));
    expect(handlers.onRenameProject).toHaveBeenCalledExactlyOnceWith("b");
    expect(handlers.onDuplicateProject).toHaveBeenCalledExactlyOnceWith("b");
    expect(handlers.onDeleteProject).toHaveBeenCalledExactlyOnceWith("b", "Beta");
    expect(handlers.onSelectProject).toHaveBeenCalledTimes(1);
  });

  it("counts collections and history entries, a missing list as 0", () => {
    const full: Project = {
      ...project("a"),
      collections: [{ id: "1", name: "c", requests: [], folders: [] }],
      history: [
        { id: "h1", method: "GET", url: "", bodyType: "json", formData: [], urlEncoded: [] },
        { id: "h2", method: "GET", url: "", bodyType: "json", formData: [], urlEncoded: [] },
      ],
    };
    const bare = { id: "b", name: "Bare" } as Project;
    const { cards } = renderProjects([full, bare], "a");
    expect(cards.map((card) => card.textContent)).toEqual(["Project a12", "Bare00"]);
  });

  it("marks only the selected card", () => {
    const { cards } = renderProjects([project("a"), project("b")], "b");
    expect(cards.map((card) => card.classList.contains("border-primary"))).toEqual([false, true]);
  });
});

function entry(fields: Partial<HistoryEntry> = {}): HistoryEntry {
  return {
    id: "e1",
    method: "POST",
    url: "https://example.test/users",
    bodyType: "json",
    formData: [],
    urlEncoded: [],
    timestamp: new Date(2024, 0, 2, 9, 5, 30).getTime(),
    response: { status: 200, body: "", headers: {}, time: "1ms", size: "0.00 KB" },
    ...fields,
  };
}

const chipClass = (method: string) => `chip-${method}`;

function renderHistory(history: HistoryEntry[], methodCasing = "upper") {
  const onSelect = vi.fn();
  const onRemove = vi.fn();
  const list = (entries: HistoryEntry[]) => (
    <HistoryList
      history={entries}
      onSelect={onSelect}
      onRemove={onRemove}
      methodCasing={methodCasing}
      getMethodClass={chipClass}
    />
  );
  const { rerender } = render(list(history));
  return { onSelect, onRemove, showHistory: (entries: HistoryEntry[]) => rerender(list(entries)) };
}

describe("HistoryList", () => {
  it("shows the hint for an empty history", () => {
    renderHistory([]);
    expect(screen.getByText("Nothing here yet")).toBeInTheDocument();
  });

  it.each([
    { casing: "upper", chip: "POST" },
    { casing: "lower", chip: "post" },
  ])("draws the method as $chip for the casing $casing, coloured by the method", ({ casing, chip }) => {
    renderHistory([entry()], casing);
    expect(screen.getByText(chip)).toHaveClass("chip-POST");
  });

  it("shows the time of day without seconds, and (No URL) for an empty URL", () => {
    renderHistory([entry({ url: "" })]);
    const shown = screen.getByTestId("history-entry").textContent ?? "";
    expect(shown).toContain("(No URL)");
    expect(shown).toMatch(/09.05/);
    expect(shown).not.toMatch(/09.05.30/);
  });

  it("still lists an entry that has no method, read from a file", () => {
    renderHistory([entry({ method: undefined as unknown as string, url: "/kept" })]);
    expect(screen.getByTestId("history-entry")).toHaveTextContent("/kept");
  });

  it.each([
    { case: "distinct ids", ids: ["a", "b"] },
    { case: "an id twice and an entry without one", ids: ["a", undefined, "a"] },
  ])("keeps the rows of the entries below when a send puts a new one first: $case", ({ ids }) => {
    const older = ids.map((id, index) => entry({ id: id as string, url: `/old/${index}` }));
    const { showHistory } = renderHistory(older);
    const before = screen.getAllByTestId("history-entry");
    showHistory([entry({ id: "new", url: "/new" }), ...older]);
    const after = screen.getAllByTestId("history-entry");
    expect(after.map((row) => within(row).getByText(/^\//).textContent)).toEqual(["/new", ...older.map((e) => e.url)]);
    // The same rows, moved down: only the new entry is drawn.
    expect(after.slice(1).filter((row, index) => row === before[index])).toHaveLength(
      ids.filter((id) => id !== undefined).length,
    );
  });

  it("hands the whole entry on a press, and its id alone to remove", async () => {
    const user = userEvent.setup({ delay: null });
    const first = entry({ id: "first" });
    const { onSelect, onRemove } = renderHistory([first, entry({ id: "second" })]);
    const [row1, row2] = screen.getAllByTestId("history-entry");
    await user.click(within(row2).getByRole("button", { name: "Remove from history" }));
    expect(onRemove).toHaveBeenCalledExactlyOnceWith("second");
    expect(onSelect).not.toHaveBeenCalled();
    await user.click(row1);
    expect(onSelect).toHaveBeenCalledExactlyOnceWith(first);
  });
});

describe("ThemeList", () => {
  it("lists every theme, marks the active one and applies the pressed one", async () => {
    const user = userEvent.setup({ delay: null });
    const onApplyTheme = vi.fn();
    render(<ThemeList themes={THEMES} activeThemeName="Teal" onApplyTheme={onApplyTheme} />);
    const rows = screen.getAllByRole("button");
    expect(rows.map((row) => row.textContent)).toEqual(THEMES.map((theme) => theme.name));
    expect(rows.filter((row) => row.getAttribute("aria-pressed") === "true").map((row) => row.textContent)).toEqual([
      "Teal",
    ]);
    expect(within(rows[2]).getByLabelText("active theme")).toBeInTheDocument();

    await user.click(rows[19]);
    expect(onApplyTheme).toHaveBeenCalledExactlyOnceWith(THEMES[19]);
  });
});
