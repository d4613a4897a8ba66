import { fireEvent, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { Button } from "./Button";
import { DragStrip } from "./DragStrip";
import { Logo } from "./Logo";
import { ViewBoundary } from "./ViewBoundary";

vi.mock("../native/bridge", () => ({ invoke: vi.fn(() => Promise.resolve(null)) }));

describe("Button", () => {
  it.each([
    ["no variant and size: a primary md button", {}, ["bg-primary", "h-11"], []],
    ["size md with h-12: the caller's height wins", { className: "h-12" }, ["h-12"], ["h-11"]],
    ["ghost icon", { variant: "ghost", size: "icon" }, ["h-10", "w-10", "hover:bg-accent/50"], ["bg-primary"]],
    ["an unknown variant adds no variant classes", { variant: "fancy" }, ["h-11"], ["bg-primary"]],
  ] as const)("%s", (_label, props, present, absent) => {
    render(<Button {...props}>Go</Button>);
    const button = screen.getByRole("button", { name: "Go" });
    for (const name of present) expect(button).toHaveClass(name);
    for (const name of absent) expect(button).not.toHaveClass(name);
  });

  it("the primary glow is a colour the tokens can give", () => {
    render(<Button>Go</Button>);
    expect(screen.getByRole("button").className).toContain("shadow-[0_0_20px_hsl(var(--primary)/0.2)]");
  });

  it("passes other properties and the reference to the button element", () => {
    const ref = createRef<HTMLButtonElement>();
    const onClick = vi.fn();
    render(
      <Button ref={ref} title="Send" disabled onClick={onClick}>
        Go
      </Button>,
    );
    expect(ref.current).toBe(screen.getByTitle("Send"));
    expect(ref.current).toBeDisabled();
    expect(Button.displayName).toBe("Button");
  });
});

describe("Logo", () => {
  it.each([
    ["default", {}, true],
    ["without text", { showText: false }, false],
    ["box", { variant: "box" as const }, true],
  ])("%s", (_label, props, text) => {
    render(<Logo {...props} />);
    expect(screen.getByAltText("Quorvell")).toHaveAttribute("src", expect.stringContaining("quorvell"));
    expect(screen.queryByText("Quorvell") !== null).toBe(text);
  });
});

describe("DragStrip", () => {
  it("moves the window on a primary press on the strip itself and toggles maximisation on a double press", async () => {
    const { invoke } = await import("../native/bridge");
    render(<DragStrip />);
    const strip = screen.getByTestId("drag-strip");
    fireEvent.mouseDown(strip, { button: 0, detail: 1 });
    fireEvent.mouseDown(strip, { button: 0, detail: 2 });
    fireEvent.mouseDown(strip, { button: 2, detail: 1 });
    expect(vi.mocked(invoke).mock.calls).toEqual([
      ["plugin:window|start_dragging"],
      ["plugin:window|internal_toggle_maximize"],
    ]);
  });
});

describe("ViewBoundary", () => {
  it("stands in for a view that fails to draw, with its ways out, and draws it again on Try again", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let broken = true;
    function View() {
      if (broken) throw new Error("rows is not iterable");
      return <p>drawn</p>;
    }
    render(
      <>
        <ViewBoundary what="The response" ways={() => <button>Clear</button>}>
          <View />
        </ViewBoundary>
        <p>beside it</p>
      </>,
    );
    expect(screen.getByRole("alert")).toHaveTextContent("The response could not be shown.rows is not iterable");
    expect(screen.getByRole("button", { name: "Clear" })).toBeInTheDocument();
    expect(screen.getByText("beside it")).toBeInTheDocument();
    broken = false;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("drawn")).toBeInTheDocument();
  });
});
