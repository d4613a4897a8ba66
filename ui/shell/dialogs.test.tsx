import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ConfirmDialog } from "./ConfirmDialog";
import { PromptDialog, type PromptDialogProps } from "./PromptDialog";
import { SaveRequestDialog } from "./SaveRequestDialog";

describe("ConfirmDialog", () => {
  it("with only title, message and onConfirm shows the destructive defaults", () => {
    const onConfirm = vi.fn();
    const onClose = vi.fn();
    render(
      <ConfirmDialog isOpen title="Delete Project" message='Delete "Main"?' onConfirm={onConfirm} onClose={onClose} />,
    );
    expect(screen.getByLabelText("delete")).toBeInTheDocument();
    const confirm = screen.getByRole("button", { name: "Delete" });
    expect(confirm).toHaveClass("bg-destructive");
    expect(screen.getByRole("button", { name: "Keep" })).toHaveClass("border", "bg-transparent");
    fireEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId("dialog-backdrop"));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["primary", "confirm", "bg-primary"],
    ["warning", "warning", "bg-primary"],
  ])("the %s variant shows its icon and a primary confirm button", (variant, icon, confirmClass) => {
    render(
      <ConfirmDialog
        isOpen
        title="T"
        message="M"
        variant={variant}
        confirmText="Go"
        onConfirm={() => {}}
        onClose={() => {}}
      />,
    );
    expect(screen.getByLabelText(icon)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Go" })).toHaveClass(confirmClass);
  });

  it("renders nothing while closed", () => {
    const { container } = render(
      <ConfirmDialog isOpen={false} title="T" message="M" onConfirm={() => {}} onClose={() => {}} />,
    );
    expect(container).toBeEmptyDOMElement();
  });
});

describe("PromptDialog", () => {
  function renderPrompt(props: Partial<PromptDialogProps> = {}) {
    const onConfirm = vi.fn();
    const onClose = vi.fn();
    const all = { isOpen: true, title: "New Project", message: "Project name:", onConfirm, onClose, ...props };
    const view = render(<PromptDialog {...all} />);
    return { ...view, onConfirm, onClose, all, input: () => screen.getByRole("textbox") as HTMLInputElement };
  }

  it.each([
    ["empty", ""],
    ["only blanks", "   "],
  ])("with %s text has a disabled Confirm and ignores Enter", async (_label, text) => {
    const { onConfirm, input } = renderPrompt({ defaultValue: text });
    expect(screen.getByRole("button", { name: "Confirm" })).toBeDisabled();
    await userEvent.type(input(), "{Enter}");
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("confirms the trimmed text by Enter and by the button", async () => {
    const { onConfirm, input } = renderPrompt();
    await userEvent.type(input(), "  Staging  {Enter}");
    expect(onConfirm).toHaveBeenLastCalledWith("Staging");
    await userEvent.click(screen.getByRole("button", { name: "Confirm" }));
    expect(onConfirm).toHaveBeenCalledTimes(2);
  });

  it("shows the default placeholder, focuses the input, and leaves closing to the caller", async () => {
    const { onClose, input } = renderPrompt();
    expect(input()).toHaveAttribute("placeholder", "Type here...");
    expect(input()).toHaveFocus();
    await userEvent.type(input(), "{Escape}");
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("starts from the default again on every opening, after an edit was cancelled", async () => {
    const { rerender, all, input } = renderPrompt({ defaultValue: "Main" });
    await userEvent.clear(input());
    await userEvent.type(input(), "Edited");
    rerender(<PromptDialog {...all} defaultValue="Main" isOpen={false} />);
    rerender(<PromptDialog {...all} defaultValue="Main" isOpen />);
    expect(input()).toHaveValue("Main");
    rerender(<PromptDialog {...all} defaultValue="Other" isOpen />);
    expect(input()).toHaveValue("Other");
  });
});

describe("SaveRequestDialog", () => {
  it("calls onSave on Enter even with an empty name, and onClose on Escape, Cancel and the backdrop", async () => {
    const onSave = vi.fn();
    const onClose = vi.fn();
    const onNameChange = vi.fn();
    render(<SaveRequestDialog isOpen requestName="" onNameChange={onNameChange} onSave={onSave} onClose={onClose} />);
    const input = screen.getByPlaceholderText("e.g. Login API");
    expect(input).toHaveFocus();
    await userEvent.type(input, "{Enter}");
    expect(onSave).toHaveBeenCalledTimes(1);
    await userEvent.type(input, "x");
    expect(onNameChange).toHaveBeenLastCalledWith("x");
    await userEvent.type(input, "{Escape}");
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    fireEvent.click(screen.getByTestId("dialog-backdrop"));
    expect(onClose).toHaveBeenCalledTimes(3);
    await userEvent.click(screen.getByRole("button", { name: "Save to Collection" }));
    expect(onSave).toHaveBeenCalledTimes(2);
    expect(screen.getByText("Give your request a clear, descriptive name.")).toBeInTheDocument();
  });
});
