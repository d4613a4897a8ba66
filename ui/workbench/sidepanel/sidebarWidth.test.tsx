import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { ResizeHandle } from "./ResizeHandle";
import { sidebarWidthAt } from "./sidebarWidth";
import { useSidebarResize } from "./useSidebarResize";

describe("sidebarWidthAt", () => {
  it.each([
    { x: 100, window: 1200, width: 150, case: "left of the minimum" },
    { x: 210, window: 1200, width: 150, case: "exactly the minimum" },
    { x: 400, window: 1200, width: 340, case: "in range" },
    { x: 660, window: 1200, width: 600, case: "exactly the maximum" },
    { x: 1000, window: 1200, width: 600, case: "right of the maximum" },
    { x: 800, window: 900, width: 540, case: "a narrow window caps below 600" },
    { x: 800, window: 999, width: 599.4, case: "the cap may carry a fraction" },
    { x: 300, window: 200, width: 120, case: "the cap wins over the minimum" },
    { x: -50, window: 1200, width: 150, case: "a pointer left of the window" },
  ])("$case: x $x in a window $window wide gives $width", ({ x, window, width }) => {
    expect(sidebarWidthAt(x, window)).toBeCloseTo(width, 10);
  });
});

function setInnerWidth(width: number) {
  Object.defineProperty(window, "innerWidth", { configurable: true, value: width });
}

function DragHarness() {
  const [isResizing, setIsResizing] = useState(false);
  const [width, setSidebarWidth] = useState(320);
  const { startResize } = useSidebarResize({ isResizing, setIsResizing, setSidebarWidth });
  return (
    <>
      <output data-testid="width">{width}</output>
      <output data-testid="resizing">{String(isResizing)}</output>
      <ResizeHandle isResizing={isResizing} startResize={startResize} />
    </>
  );
}

describe("width drag", () => {
  const innerWidth = window.innerWidth;
  afterEach(() => setInnerWidth(innerWidth));

  it("follows the pointer only between the press on the handle and the next release", () => {
    setInnerWidth(1200);
    render(<DragHarness />);
    const handle = screen.getByRole("separator", { name: "Resize side panel" });
    const width = () => screen.getByTestId("width").textContent;

    fireEvent.mouseMove(window, { clientX: 400 });
    expect(width()).toBe("320");

    fireEvent.mouseDown(handle);
    expect(screen.getByTestId("resizing").textContent).toBe("true");
    expect(handle).toHaveClass("bg-primary");
    fireEvent.mouseMove(window, { clientX: 400 });
    expect(width()).toBe("340");
    fireEvent.mouseMove(window, { clientX: 1100 });
    expect(width()).toBe("600");

    // The release may happen anywhere in the window.
    fireEvent.mouseUp(document.body);
    expect(screen.getByTestId("resizing").textContent).toBe("false");
    expect(handle).not.toHaveClass("bg-primary");
    fireEvent.mouseMove(window, { clientX: 250 });
    expect(width()).toBe("600");
  });

  it("reads the window's width at each move", () => {
    setInnerWidth(1200);
    render(<DragHarness />);
    fireEvent.mouseDown(screen.getByRole("separator", { name: "Resize side panel" }));
    setInnerWidth(900);
    fireEvent.mouseMove(window, { clientX: 1000 });
    expect(screen.getByTestId("width").textContent).toBe("540");
  });
});
