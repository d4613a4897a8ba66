// A view whose code cannot be loaded says so where it would be, with a way
// out, instead of leaving the window empty.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import App from "../App";
import { ToastProvider } from "../shell/ToastProvider";
import { projectListText } from "../store/orderedJson";
import { STORAGE_KEYS } from "../store/storage";
import { project } from "../test/builders";

vi.mock("./Workspace", () => {
  throw new Error("the workspace's script is missing");
});
vi.mock("../shell/settings/SettingsScreen", () => {
  throw new Error("the settings' script is missing");
});

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(STORAGE_KEYS.projects, projectListText([project("p1", { name: "Alpha" })]));
  window.__QUORVELL__ = { invoke: vi.fn(async () => null), listen: async () => 1, unlisten: async () => {} };
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  window.__QUORVELL__ = undefined;
  vi.restoreAllMocks();
});

function start() {
  render(
    <ToastProvider>
      <App />
    </ToastProvider>,
  );
  return userEvent.setup({ delay: null });
}

const home = () => screen.queryByRole("button", { name: /Create Project/ });

describe("a view whose code fails to load", () => {
  it("shows in place of the workspace what failed, tries again, and leads back home", async () => {
    const user = start();
    await user.click(screen.getAllByTestId("home-project")[0]);
    expect(await screen.findByRole("alert")).toHaveTextContent("The workspace could not be loaded.");
    await user.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("The workspace could not be loaded.");
    await user.click(screen.getByRole("button", { name: "Home" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(home()).toBeInTheDocument();
  });

  it("covers the window with what failed in place of the settings screen, and closes", async () => {
    const user = start();
    await user.click(screen.getByRole("button", { name: /Settings/ }));
    await vi.waitFor(() => expect(screen.getAllByRole("alert")).toHaveLength(2));
    // The settings' cover lies above the workspace, which failed as well.
    const [workspace, settings] = screen.getAllByRole("alert");
    expect(settings).toHaveTextContent("The settings screen could not be loaded.");
    expect(workspace).toHaveTextContent("The workspace could not be loaded.");
    await user.click(screen.getByRole("button", { name: "Close settings" }));
    expect(screen.getAllByRole("alert")).toEqual([workspace]);
  });
});
