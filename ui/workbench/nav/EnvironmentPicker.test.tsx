import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { EnvironmentPicker } from "./EnvironmentPicker";

function renderPicker(environments: string[], activeEnv: string) {
  const onSelect = vi.fn();
  render(<EnvironmentPicker environments={environments} activeEnv={activeEnv} onSelect={onSelect} />);
  return onSelect;
}

const openMenu = () => userEvent.click(screen.getByRole("button", { expanded: false }));
const rowNames = () => screen.queryAllByRole("listitem").map((row) => row.textContent);
const markedRows = () => screen.queryAllByRole("listitem").filter((row) => row.hasAttribute("aria-current"));

it("lists the names in the given order and marks the active one", async () => {
  renderPicker(["No Environment", "Staging", "Production"], "Staging");
  await openMenu();
  expect(rowNames()).toEqual(["No Environment", "Staging", "Production"]);
  expect(markedRows().map((row) => row.textContent)).toEqual(["Staging"]);
  expect(screen.getAllByTestId("active-env-mark")).toHaveLength(1);
  expect(screen.getByText("Manage environments in the sidebar")).toBeInTheDocument();
});

it("shows an active name that is not in the list on the button, with no row marked", async () => {
  renderPicker(["No Environment", "Staging"], "Removed");
  expect(screen.getByTestId("picker-value")).toHaveTextContent("Removed");
  await openMenu();
  expect(markedRows()).toHaveLength(0);
  expect(screen.queryByTestId("active-env-mark")).not.toBeInTheDocument();
});

it("says so when there is no environment", async () => {
  renderPicker([], "No Environment");
  await openMenu();
  expect(screen.getByText("No environments found")).toBeInTheDocument();
  expect(rowNames()).toEqual([]);
});

it("choosing a row selects its name and closes the menu", async () => {
  const onSelect = renderPicker(["No Environment", "Staging"], "No Environment");
  await openMenu();
  await userEvent.click(screen.getByText("Staging"));
  expect(onSelect).toHaveBeenCalledExactlyOnceWith("Staging");
  expect(rowNames()).toEqual([]);
});
