import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { deferred, type FailedViewProps } from "./deferred";

// A view's code that arrives when the test says so, or fails.
function pendingCode() {
  let settle!: { arrive: () => void; fail: (reason: unknown) => void };
  const importView = vi.fn(
    () =>
      new Promise<(props: { name: string }) => React.JSX.Element>((resolve, reject) => {
        settle = {
          arrive: () => resolve(({ name }) => <p>hello {name}</p>),
          fail: reject,
        };
      }),
  );
  return { importView, settle: () => settle };
}

const Placeholder = () => <div data-testid="placeholder" />;
const Failed = ({ props, reason, retry }: FailedViewProps<{ name: string }>) => (
  <div role="alert">
    {props.name}: {reason}
    <button onClick={retry}>Retry</button>
  </div>
);

describe("deferred", () => {
  it("shows the placeholder until the code arrives, then the view with its properties", async () => {
    const code = pendingCode();
    const { View } = deferred(code.importView, Placeholder, Failed);
    render(<View name="there" />);
    expect(screen.getByTestId("placeholder")).toBeInTheDocument();
    await act(async () => code.settle().arrive());
    expect(screen.queryByTestId("placeholder")).toBeNull();
    expect(screen.getByText("hello there")).toBeInTheDocument();
  });

  it("loads the code once, however many ask, and a view drawn after that never shows the placeholder", async () => {
    const code = pendingCode();
    const view = deferred(code.importView, Placeholder, Failed);
    const loads = [view.load(), view.load()];
    render(<view.View name="a" />);
    await act(async () => code.settle().arrive());
    expect(await loads[0]).toBe(await loads[1]);
    expect(code.importView).toHaveBeenCalledTimes(1);
    render(<view.View name="b" />);
    expect(screen.getByText("hello b")).toBeInTheDocument();
    expect(screen.queryByTestId("placeholder")).toBeNull();
  });

  it("says in the view's place why the code failed to load, and draws the view once a retry brings it", async () => {
    const code = pendingCode();
    const view = deferred(code.importView, Placeholder, Failed);
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<view.View name="a" />);
    await act(async () => code.settle().fail(new Error("no such file")));
    expect(screen.queryByTestId("placeholder")).toBeNull();
    expect(screen.getByRole("alert")).toHaveTextContent("a: no such file");
    expect(logged).toHaveBeenCalledWith(expect.stringContaining("could not be loaded"), expect.any(Error));
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(code.importView).toHaveBeenCalledTimes(2);
    expect(screen.getByTestId("placeholder")).toBeInTheDocument();
    await act(async () => code.settle().arrive());
    expect(screen.getByText("hello a")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
    logged.mockRestore();
  });
});
