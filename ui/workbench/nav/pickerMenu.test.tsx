import type { ReactElement } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { project } from "../../test/builders";
import { EnvironmentPicker } from "./EnvironmentPicker";
import { ProjectPicker } from "./ProjectPicker";

// Both pickers open and close their menus the same way; each case gives a
// picker and a text that only its open menu shows.
const PICKERS: [string, () => ReactElement, string][] = [
  [
    "project picker",
    () => (
      <ProjectPicker
        projects={[project("a")]}
        activeProjectId="a"
        onSelectProject={() => {}}
        onCreateProject={() => {}}
        onDeleteProject={() => {}}
      />
    ),
    "Your Projects",
  ],
  [
    "environment picker",
    () => <EnvironmentPicker environments={["Staging"]} activeEnv="Staging" onSelect={() => {}} />,
    "Manage environments in the sidebar",
  ],
];

function renderWithOutside(picker: ReactElement) {
  return render(
    <div>
      <p>Outside</p>
      {picker}
    </div>,
  );
}

// The picker's own button comes first, before anything in its menu.
const pickerButton = () => screen.getAllByRole("button")[0];

afterEach(() => vi.restoreAllMocks());

describe.each(PICKERS)("%s menu", (_name, picker, menuText) => {
  const isOpen = () => screen.queryByText(menuText) !== null;

  it("starts closed and toggles on its button", async () => {
    renderWithOutside(picker());
    expect(isOpen()).toBe(false);
    await userEvent.click(pickerButton());
    expect(isOpen()).toBe(true);
    expect(pickerButton()).toHaveAttribute("aria-expanded", "true");
    await userEvent.click(pickerButton());
    expect(isOpen()).toBe(false);
  });

  it("closes on a mouse press outside, not on one inside its menu", async () => {
    renderWithOutside(picker());
    await userEvent.click(pickerButton());
    fireEvent.mouseDown(screen.getByText(menuText));
    expect(isOpen()).toBe(true);
    fireEvent.mouseDown(screen.getByText("Outside"));
    expect(isOpen()).toBe(false);
  });

  it("reacts to the press itself, not to a click without one", async () => {
    renderWithOutside(picker());
    await userEvent.click(pickerButton());
    fireEvent.click(screen.getByText("Outside"));
    expect(isOpen()).toBe(true);
    fireEvent.mouseDown(document.body);
    expect(isOpen()).toBe(false);
  });

  it("listens to the document once for its whole life", async () => {
    const add = vi.spyOn(document, "addEventListener");
    const remove = vi.spyOn(document, "removeEventListener");
    const { unmount } = renderWithOutside(picker());
    for (let i = 0; i < 3; i++) await userEvent.click(pickerButton());
    const added = add.mock.calls.filter(([type]) => type === "mousedown");
    expect(added).toHaveLength(1);
    unmount();
    expect(remove.mock.calls.filter(([type]) => type === "mousedown").map(([, listener]) => listener)).toEqual([
      added[0][1],
    ]);
  });
});
