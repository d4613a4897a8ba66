import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { folder, project as buildProject } from "../../test/builders";
import { ProjectPicker, type PickerProject } from "./ProjectPicker";

function project(id: string, name: string, collectionCount = 0): PickerProject {
  return buildProject(id, {
    name,
    collections: Array.from({ length: collectionCount }, (_, i) => folder(`${id}-c${i}`)),
  });
}

const ALPHA = project("a1", "Alpha", 1);
const BETA = project("b2", "Beta", 0);
const GAMMA = project("c3", "Gamma", 12);

function renderPicker(projects: PickerProject[], activeProjectId: string) {
  const handlers = { onSelectProject: vi.fn(), onCreateProject: vi.fn(), onDeleteProject: vi.fn() };
  render(<ProjectPicker projects={projects} activeProjectId={activeProjectId} {...handlers} />);
  return handlers;
}

const toggle = () => screen.getByRole("button", { expanded: false });
const rows = () => screen.queryAllByTestId("project-row");

async function openMenu() {
  await userEvent.click(toggle());
}

it.each([
  ["the selected project", [ALPHA, BETA], "b2", "Beta"],
  ["the first project when the id names none", [ALPHA, BETA], "gone", "Alpha"],
  ["a placeholder without projects", [], "default-project", "Select Project"],
])("the button shows %s", (_case, projects, activeId, shown) => {
  renderPicker(projects, activeId);
  expect(screen.getByTestId("picker-value")).toHaveTextContent(shown);
  expect(screen.getByText("Active Project")).toBeInTheDocument();
});

it("lists every project in order with its collection count, marking the selected one", async () => {
  renderPicker([ALPHA, BETA, GAMMA], "c3");
  await openMenu();
  expect(screen.getByText("Your Projects")).toBeInTheDocument();
  expect(rows().map((row) => row.textContent)).toEqual([
    "Alpha1 Collections",
    "Beta0 Collections",
    "Gamma12 Collections",
  ]);
  expect(rows().map((row) => row.hasAttribute("aria-current"))).toEqual([false, false, true]);
});

it("marks no row when the selected id names no project", async () => {
  renderPicker([ALPHA, BETA], "gone");
  await openMenu();
  expect(rows().filter((row) => row.hasAttribute("aria-current"))).toHaveLength(0);
});

it("lists nothing under the head without projects", async () => {
  renderPicker([], "default-project");
  await openMenu();
  expect(screen.getByText("Your Projects")).toBeInTheDocument();
  expect(rows()).toHaveLength(0);
});

it.each([
  [1, 0],
  [2, 2],
  [3, 3],
])("with %i project(s) offers %i delete button(s), the selected one's included", async (count, buttons) => {
  renderPicker([ALPHA, BETA, GAMMA].slice(0, count), "a1");
  await openMenu();
  expect(screen.queryAllByTitle("Delete Project")).toHaveLength(buttons);
});

it("a delete press asks for that project only and leaves the menu open", async () => {
  const { onDeleteProject, onSelectProject } = renderPicker([ALPHA, BETA], "a1");
  await openMenu();
  await userEvent.click(within(rows()[1]).getByTitle("Delete Project"));
  expect(onDeleteProject).toHaveBeenCalledExactlyOnceWith("b2", "Beta");
  expect(onSelectProject).not.toHaveBeenCalled();
  expect(rows()).toHaveLength(2);
});

it.each([
  ["name", "Beta"],
  ["count", "0 Collections"],
])("pressing a row's %s selects it and closes the menu", async (_part, text) => {
  const { onSelectProject } = renderPicker([ALPHA, BETA], "a1");
  await openMenu();
  await userEvent.click(screen.getByText(text));
  expect(onSelectProject).toHaveBeenCalledExactlyOnceWith("b2");
  expect(rows()).toHaveLength(0);
});

it("the plus button starts a new project and closes the menu", async () => {
  const { onCreateProject, onSelectProject } = renderPicker([ALPHA], "a1");
  await openMenu();
  await userEvent.click(screen.getByRole("button", { name: "New Project" }));
  expect(onCreateProject).toHaveBeenCalledExactlyOnceWith();
  expect(onSelectProject).not.toHaveBeenCalled();
  expect(rows()).toHaveLength(0);
});
