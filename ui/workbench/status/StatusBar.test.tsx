import { render, screen } from "@testing-library/react";
import { measureBoxesAs } from "../layout/testing";
import { StatusBar, type StatusBarProps } from "./StatusBar";

const OUTSIDE_LAUNCH = new Date(2025, 5, 1, 12, 0, 0);

function barProps(overrides: Partial<StatusBarProps> = {}): StatusBarProps {
  return {
    activeEnv: "No Environment",
    response: null,
    loading: false,
    user: null,
    lastSynced: null,
    syncing: false,
    clock: () => OUTSIDE_LAUNCH,
    ...overrides,
  };
}

function renderBar(overrides: Partial<StatusBarProps> = {}) {
  return render(<StatusBar {...barProps(overrides)} />);
}

const answer = (status: number) => ({ status, time: "14ms", size: "0.45 KB" });

describe("last answer", () => {
  it.each([
    [101, "101 Error"],
    [199, "199 Error"],
    [200, "200 OK"],
    [302, "302 OK"],
    [399, "399 OK"],
    [400, "400 Error"],
    [404, "404 Error"],
    [500, "500 Error"],
  ])("status %i reads %s", (status, text) => {
    renderBar({ response: answer(status) });
    expect(screen.getByTestId("last-answer")).toHaveTextContent(new RegExp(`^${text}$`));
  });

  it("shows time and size exactly as they come", () => {
    renderBar({ response: { status: 200, time: "1234ms", size: "20480.00 KB" } });
    expect(screen.getByText("1234ms")).toBeInTheDocument();
    expect(screen.getByText("20480.00 KB")).toBeInTheDocument();
  });

  it("hides while a send runs and the dot pulses in the primary colour, then comes back", () => {
    const { rerender } = renderBar({ response: answer(200), loading: true });
    expect(screen.queryByTestId("last-answer")).not.toBeInTheDocument();
    expect(screen.getByTestId("readiness-dot")).toHaveClass("pulse-steps", "bg-primary");

    rerender(<StatusBar {...barProps({ response: answer(404), loading: false })} />);
    expect(screen.getByTestId("last-answer")).toHaveTextContent("404 Error");
    expect(screen.getByTestId("readiness-dot")).not.toHaveClass("pulse-steps");
    expect(screen.getByTestId("readiness-dot")).toHaveClass("bg-[#10B981]");
  });

  it("is absent without an answer", () => {
    renderBar();
    expect(screen.queryByTestId("last-answer")).not.toBeInTheDocument();
    expect(screen.getByText("System Ready")).toBeInTheDocument();
    expect(screen.getByText("No Environment")).toBeInTheDocument();
  });
});

describe("upload state", () => {
  const user = { email: "ada@example.com" };

  it.each([
    ["signed in, before any upload", { user, syncing: false, lastSynced: null }, "Cloud Active"],
    ["during an upload", { user, syncing: true, lastSynced: null }, "Syncing..."],
    ["during a later upload", { user, syncing: true, lastSynced: "10:15:00" }, "Syncing..."],
    ["after an upload", { user, syncing: false, lastSynced: "10:15:00" }, "Synced 10:15:00"],
  ])("%s reads %s", (_case, props, text) => {
    renderBar(props);
    expect(screen.getByTestId("upload-state")).toHaveTextContent(new RegExp(`^${text.replace(/\./g, "\\.")}$`));
    expect(screen.queryByTestId("syncing-icon") !== null).toBe(props.syncing);
  });

  it("is absent while nobody is signed in, even during an upload", () => {
    renderBar({ user: null, syncing: true, lastSynced: "10:15:00" });
    expect(screen.queryByTestId("upload-state")).not.toBeInTheDocument();
  });
});

describe("launch notice", () => {
  it.each([
    ["the moment before", new Date(2026, 1, 4, 23, 59, 59, 999), false],
    ["the first moment", new Date(2026, 1, 5, 0, 0, 0), true],
    ["the middle", new Date(2026, 1, 7, 12, 30, 0), true],
    ["the last second", new Date(2026, 1, 8, 23, 59, 59), true],
    ["the end of the last second", new Date(2026, 1, 8, 23, 59, 59, 999), true],
    ["the day after", new Date(2026, 1, 9, 0, 0, 0), false],
    ["the same days a year later", new Date(2027, 1, 6, 12, 0, 0), false],
  ])("at %s: shown %s", (_case, moment, shown) => {
    renderBar({ clock: () => moment });
    expect(screen.queryByText("Launch Week 🎉") !== null).toBe(shown);
  });

  it("follows the clock on the next drawing, without a timer", () => {
    let now = new Date(2026, 1, 8, 23, 59, 59);
    const props = barProps({ activeEnv: "Staging", clock: () => now });
    const { rerender } = render(<StatusBar {...props} />);
    expect(screen.getByText("Launch Week 🎉")).toBeInTheDocument();
    now = new Date(2026, 1, 9, 0, 0, 0);
    rerender(<StatusBar {...props} activeEnv="Production" />);
    expect(screen.queryByText("Launch Week 🎉")).not.toBeInTheDocument();
  });
});

it("shows the product name with its version and the local address", () => {
  renderBar();
  expect(screen.getByText("Quorvell v0.1.0")).toBeInTheDocument();
  expect(screen.getByText("Localhost: 1420")).toBeInTheDocument();
});

describe("a narrow bar", () => {
  let restore = () => {};
  afterEach(() => restore());
  const LAUNCH = new Date(2026, 1, 6, 12, 0, 0);

  it("keeps the readiness and the launch notice and lets the rest yield", () => {
    restore = measureBoxesAs(336);
    renderBar({ response: answer(200), clock: () => LAUNCH });
    expect(screen.getByText("System Ready")).toBeInTheDocument();
    expect(screen.getByText("Launch Week 🎉")).toBeInTheDocument();
    for (const text of ["No Environment", "Localhost: 1420", "Quorvell v0.1.0", "14ms"]) {
      expect(screen.queryByText(text)).not.toBeInTheDocument();
    }
    expect(screen.queryByTestId("last-answer")).not.toBeInTheDocument();
  });

  it("shows the last answer first when the notice is not there", () => {
    restore = measureBoxesAs(336);
    renderBar({ response: answer(404) });
    expect(screen.getByTestId("last-answer")).toHaveTextContent("404 Error");
    expect(screen.queryByText("No Environment")).not.toBeInTheDocument();
  });
});
