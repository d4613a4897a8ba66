import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { Folder, Project } from "../../store/records";
import { entry, folder, project as buildProject } from "../../test/builders";
import { HomeScreen, type HomeScreenProps } from "./HomeScreen";

function project(id: string, name: string, collections: Folder[] = [], historyCount = 0): Project {
  const history = Array.from({ length: historyCount }, (_, i) => entry(`${id}-h${i}`));
  return buildProject(id, { name, collections, history });
}

function renderHome(projects: Project[]) {
  const props: HomeScreenProps = {
    projects,
    onSelectProject: vi.fn(),
    onCreateProject: vi.fn(),
    onOpenSettings: vi.fn(),
    onOpenDocs: vi.fn(),
  };
  const view = render(<HomeScreen {...props} />);
  return { props, ...view };
}

const rows = () => screen.queryAllByTestId("home-project");

it("shows the product's identity and version", () => {
  renderHome([]);
  expect(screen.getByRole("heading", { level: 1, name: "Quorvell" })).toBeInTheDocument();
  expect(screen.getByText("v0.1.0")).toBeInTheDocument();
  expect(screen.getByText("The refined, high-performance API client built for modern standard.")).toBeInTheDocument();
});

it.each([
  ["Create Project", "onCreateProject"],
  ["Settings", "onOpenSettings"],
  ["Documentation", "onOpenDocs"],
] as const)("%s calls %s and nothing else", async (label, handler) => {
  const { props } = renderHome([project("p1", "Alpha")]);
  await userEvent.click(screen.getByRole("button", { name: label }));
  const handlers = ["onSelectProject", "onCreateProject", "onOpenSettings", "onOpenDocs"] as const;
  for (const name of handlers) expect(props[name]).toHaveBeenCalledTimes(name === handler ? 1 : 0);
});

it("an empty list shows the count 0 and the empty-list text instead of rows", () => {
  renderHome([]);
  expect(screen.getByTestId("project-count")).toHaveTextContent(/^0 Entries$/);
  expect(screen.getByText(/Your project list looks empty\./)).toHaveTextContent(
    "Your project list looks empty.Initialize a new one on the left.",
  );
  expect(rows()).toHaveLength(0);
});

it("counts top-level collections only, and every history entry", () => {
  const nested = [folder("users", { folders: [folder("admin")] }), folder("orders")];
  renderHome([project("p1", "Shop", nested, 7)]);
  expect(rows()[0]).toHaveTextContent(/^Shop2 Collections7 Requests$/);
});

it("lists every project in stored order, however many", () => {
  const projects = Array.from({ length: 30 }, (_, i) => project(`p${i}`, `Project ${i}`));
  renderHome(projects);
  expect(screen.getByTestId("project-count")).toHaveTextContent(/^30 Entries$/);
  expect(rows().map((row) => row.textContent)).toEqual(projects.map((p) => `${p.name}0 Collections0 Requests`));
});

it("pressing a row selects that project", async () => {
  const { props } = renderHome([project("p1", "Alpha"), project("p2", "Beta")]);
  await userEvent.click(screen.getByText("Beta"));
  expect(props.onSelectProject).toHaveBeenCalledExactlyOnceWith("p2");
});

it("follows the project list as it changes", () => {
  const { props, rerender } = renderHome([project("p1", "Alpha"), project("p2", "Beta")]);
  rerender(
    <HomeScreen {...props} projects={[project("p2", "Beta renamed", [folder("new")]), project("p3", "Gamma")]} />,
  );
  expect(rows().map((row) => row.textContent)).toEqual([
    "Beta renamed1 Collections0 Requests",
    "Gamma0 Collections0 Requests",
  ]);
  expect(screen.getByTestId("project-count")).toHaveTextContent(/^2 Entries$/);
});

it("keeps the capabilities in a block that only wider windows show", () => {
  renderHome([]);
  const block = screen.getByTestId("capabilities");
  expect(block).toHaveTextContent("cURL Protocol");
  expect(block).toHaveTextContent("Seamless import/export for terminal lovers.");
  expect(block).toHaveClass("hidden", "sm:flex");
});
