import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import type { Folder } from "../../store/records";
import { CollectionList, type CollectionListProps } from "./CollectionList";

const one: Folder[] = [{ id: "f1", name: "API", isOpen: false, folders: [], requests: [] }];

function listProps(overrides: Partial<CollectionListProps> = {}): CollectionListProps {
  return {
    collections: [],
    isCreating: false,
    newName: "",
    onNewNameChange: vi.fn(),
    onStartCreate: vi.fn(),
    onCancelCreate: vi.fn(),
    onConfirmCreate: vi.fn(),
    onToggleFolder: vi.fn(),
    onAddSubfolder: vi.fn(),
    onCreateInCollection: vi.fn(),
    onSaveToCollection: vi.fn(),
    onRenameCollection: vi.fn(),
    onDeleteCollection: vi.fn(),
    onSelectRequest: vi.fn(),
    onRenameRequest: vi.fn(),
    onDeleteRequest: vi.fn(),
    methodCasing: "upper",
    getMethodClass: () => "",
    ...overrides,
  };
}

function renderList(overrides: Partial<CollectionListProps> = {}) {
  const given = listProps(overrides);
  render(<CollectionList {...given} />);
  return given;
}

describe("CollectionList", () => {
  it("offers the first collection when there is none", async () => {
    const given = renderList();
    expect(screen.getByText("Create your first collection")).toBeInTheDocument();
    const start = screen.getByRole("button", { name: "New Collection" });
    expect(start.textContent).toBe(" New Collection");
    await userEvent.click(start);
    expect(given.onStartCreate).toHaveBeenCalledTimes(1);
  });

  it.each([
    { case: "the input shows", collections: [], isCreating: true },
    { case: "a collection exists", collections: one, isCreating: false },
  ])("hides the hint once $case", ({ collections, isCreating }) => {
    renderList({ collections, isCreating });
    expect(screen.queryByText("Create your first collection")).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "New Collection" })).not.toBeInTheDocument();
  });

  it("shows the input under the collections with the focus and the kept text", () => {
    renderList({ collections: one, isCreating: true, newName: "kept" });
    const input = screen.getByPlaceholderText("Collection Name...");
    expect(input).toHaveValue("kept");
    expect(input).toHaveFocus();
    expect(screen.getByText("API").compareDocumentPosition(input) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it.each([
    { key: "Enter", newName: "", confirm: 0, cancel: 0 },
    { key: "Enter", newName: "   ", confirm: 1, cancel: 0 },
    { key: "Enter", newName: "Auth", confirm: 1, cancel: 0 },
    { key: "Escape", newName: "Auth", confirm: 0, cancel: 1 },
    { key: "Tab", newName: "Auth", confirm: 0, cancel: 0 },
  ])("$key with the name '$newName'", ({ key, newName, confirm, cancel }) => {
    const given = renderList({ isCreating: true, newName });
    fireEvent.keyDown(screen.getByPlaceholderText("Collection Name..."), { key });
    expect(given.onConfirmCreate).toHaveBeenCalledTimes(confirm);
    expect(given.onCancelCreate).toHaveBeenCalledTimes(cancel);
  });

  it("the buttons create and cancel, and losing the focus changes nothing", async () => {
    const user = userEvent.setup({ delay: null });
    const given = renderList({ isCreating: true, newName: "" });
    await user.click(screen.getByRole("button", { name: "Create" }));
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    fireEvent.blur(screen.getByPlaceholderText("Collection Name..."));
    expect(given.onConfirmCreate).toHaveBeenCalledTimes(1);
    expect(given.onCancelCreate).toHaveBeenCalledTimes(1);
  });

  it("reports every change with the whole text", async () => {
    const changes: string[] = [];
    function Harness() {
      const [name, setName] = useState("");
      return (
        <CollectionList
          {...listProps({ isCreating: true, newName: name })}
          onNewNameChange={(text) => {
            changes.push(text);
            setName(text);
          }}
        />
      );
    }
    render(<Harness />);
    await userEvent.type(screen.getByPlaceholderText("Collection Name..."), "Ab c");
    expect(changes).toEqual(["A", "Ab", "Ab ", "Ab c"]);
  });
});
