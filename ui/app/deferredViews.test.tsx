import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import App from "../App";
import { ToastProvider } from "../shell/ToastProvider";
import { afterNextPaint, DeferredSettingsScreen, DeferredWorkspace } from "./deferredViews";
// Gives jsdom's text ranges the box methods the code editor calls.
import "../workbench/code/testing";

// The response pane warms the code editor up a while after it shows, in
// hidden editors of its own that would outlive this short file's page.
vi.mock("../workbench/code/warmUp", () => ({ warmUpCodeEditor: () => {} }));

describe("afterNextPaint", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "setTimeout"] }));
  afterEach(() => vi.useRealTimers());

  it.each([
    ["not within the first frame", 16, false],
    ["once two frames are drawn", 40, true],
  ])("runs %s", (_label, ms, ran) => {
    const then = vi.fn();
    afterNextPaint(then);
    vi.advanceTimersByTime(ms);
    expect(then).toHaveBeenCalledTimes(ran ? 1 : 0);
  });

  it.each([0, 20])("never runs when called off after %i ms", (ms) => {
    const then = vi.fn();
    const callOff = afterNextPaint(then);
    vi.advanceTimersByTime(ms);
    callOff();
    vi.advanceTimersByTime(100);
    expect(then).not.toHaveBeenCalled();
  });
});

describe("the views the first screen does not show", () => {
  // A shell that has nothing to say: no update, no links.
  beforeEach(() => {
    window.__QUORVELL__ = { invoke: vi.fn(async () => null), listen: async () => 1, unlisten: async () => {} };
  });
  afterEach(() => {
    window.__QUORVELL__ = undefined;
  });

  it("load once the home screen is painted, so the workspace and the settings come at once", async () => {
    const workspace = vi.spyOn(DeferredWorkspace, "load");
    const settings = vi.spyOn(DeferredSettingsScreen, "load");
    render(
      <ToastProvider>
        <App />
      </ToastProvider>,
    );
    expect(screen.getByRole("button", { name: /Create Project/ })).toBeInTheDocument();
    expect(workspace).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(workspace).toHaveBeenCalled());
    expect(settings).toHaveBeenCalled();
    await workspace.mock.results[0].value;
    await settings.mock.results[0].value;

    const user = userEvent.setup({ delay: null });
    await user.click(screen.getByRole("button", { name: /Settings/ }));
    expect(screen.getByRole("region", { name: "Settings" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Close settings" }));
    expect(screen.getByRole("navigation")).toBeInTheDocument();
  });
});
