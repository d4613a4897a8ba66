import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { ToastProvider } from "./ToastProvider";
import type { ToastOperations } from "./toastContext";
import { useToast } from "./useToast";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// Renders the provider and hands out its operations.
function setup() {
  let operations!: ToastOperations;
  function Grab() {
    operations = useToast();
    return null;
  }
  render(
    <ToastProvider>
      <Grab />
    </ToastProvider>,
  );
  const call = <T,>(run: (ops: ToastOperations) => T): T => {
    let result!: T;
    act(() => {
      result = run(operations);
    });
    return result;
  };
  return {
    call,
    get operations() {
      return operations;
    },
  };
}

const notices = () => screen.queryAllByRole("status");
const later = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("the notice stack", () => {
  it("shows notices in order with different ids; the default type is info", () => {
    const { call } = setup();
    const first = call((t) => t.toast({ title: "First" }));
    const second = call((t) => t.toast({ title: "Second", type: "success" }));
    expect(first).toMatch(/^[0-9a-z]{9}$/);
    expect(second).not.toBe(first);
    expect(notices().map((n) => n.textContent)).toEqual(["First", "Second"]);
    expect(screen.getByLabelText("info")).toBeInTheDocument();
    expect(screen.getByLabelText("success")).toBeInTheDocument();
  });

  it.each([
    ["the default duration", {}, 5000],
    ["a given duration", { duration: 1200 }, 1200],
  ])("dismisses after %s", (_label, options, ms) => {
    const { call } = setup();
    call((t) => t.toast({ title: "Bye", ...options }));
    later(ms - 1);
    expect(notices()).toHaveLength(1);
    later(1);
    expect(notices()).toHaveLength(0);
  });

  it("keeps a notice with duration 0 until its close button is pressed", () => {
    const { call } = setup();
    call((t) => t.toast({ title: "Stays", duration: 0 }));
    later(60_000);
    expect(notices()).toHaveLength(1);
    fireEvent.click(screen.getByLabelText("Close notice"));
    expect(notices()).toHaveLength(0);
  });

  it("tells a notice's onDismiss once, whether it is closed or times out", () => {
    const { call } = setup();
    const closed = vi.fn();
    const timed = vi.fn();
    const id = call((t) => t.toast({ title: "Closed", duration: 0, onDismiss: closed }));
    call((t) => t.toast({ title: "Timed", duration: 1000, onDismiss: timed }));
    call((t) => t.update(id, { duration: 500 }));
    fireEvent.click(screen.getAllByLabelText("Close notice")[0]!);
    later(1000);
    call((t) => t.dismiss(id));
    expect(closed).toHaveBeenCalledTimes(1);
    expect(timed).toHaveBeenCalledTimes(1);
    expect(notices()).toHaveLength(0);
  });

  it("an update with a duration counts from the update; an earlier timer keeps running", () => {
    const { call } = setup();
    const kept = call((t) => t.toast({ title: "Open", duration: 0 }));
    later(3000);
    call((t) => t.update(kept, { duration: 10_000 }));
    later(9999);
    expect(notices()).toHaveLength(1);
    later(1);
    expect(notices()).toHaveLength(0);

    const timed = call((t) => t.toast({ title: "Timed", duration: 4000 }));
    later(1000);
    call((t) => t.update(timed, { duration: 10_000 }));
    later(3000);
    expect(notices()).toHaveLength(0);
  });

  it("an update changes the fields it names, clears those named without a value, and keeps the place", () => {
    const { call } = setup();
    const onClick = vi.fn();
    call((t) => t.toast({ title: "A" }));
    const id = call((t) =>
      t.toast({ type: "error", title: "B", description: "old", action: { label: "Retry", onClick } }),
    );
    call((t) => t.update(id, { title: "B2", description: "new" }));
    expect(notices()[1]).toHaveTextContent("B2new");
    expect(screen.getByLabelText("error")).toBeInTheDocument();
    fireEvent.click(screen.getByText("Retry"));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(notices()).toHaveLength(2);
    call((t) => t.update(id, { action: undefined }));
    expect(screen.queryByText("Retry")).toBeNull();
    expect(notices().map((n) => n.textContent)).toEqual(["A", "B2new"]);
  });

  it("an empty title has no title line; an unknown type has no icon", () => {
    const { call } = setup();
    call((t) => t.toast({ title: "", description: "Body only", type: "odd" }));
    const [notice] = notices();
    expect(notice.querySelector(".font-semibold")).toBeNull();
    expect(notice.querySelector("svg[aria-label]")).toBeNull();
  });

  it("update and dismiss of a closed notice change nothing, and the operations keep their identity", () => {
    const setupResult = setup();
    const before = setupResult.operations;
    const id = setupResult.call((t) => t.toast({ title: "Gone" }));
    setupResult.call((t) => t.dismiss(id));
    setupResult.call((t) => t.update(id, { title: "Back?" }));
    setupResult.call((t) => t.dismiss(id));
    expect(notices()).toHaveLength(0);
    expect(setupResult.operations).toBe(before);
  });

  it("useToast outside a provider fails with its message", () => {
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useToast())).toThrow("useToast must be used within a ToastProvider");
    quiet.mockRestore();
  });
});
