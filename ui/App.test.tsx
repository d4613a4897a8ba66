import { render, screen } from "@testing-library/react";
import App from "./App";
import { ToastProvider } from "./shell/ToastProvider";

beforeEach(() => localStorage.clear());

it("renders inside the notice stack with the drag strip on top", () => {
  render(
    <ToastProvider>
      <App />
    </ToastProvider>,
  );
  expect(screen.getByTestId("drag-strip")).toBeInTheDocument();
  expect(screen.getByText("Quorvell")).toBeInTheDocument();
  expect(screen.queryByRole("dialog")).toBeNull();
});
