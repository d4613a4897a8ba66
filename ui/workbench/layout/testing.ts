// Gives every element the same measured width, as a pane or bar of that
// width would have in the engine; jsdom lays nothing out and has no
// ResizeObserver. Call the returned function to undo it.
export function measureBoxesAs(width: number): () => void {
  const measure = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({
    x: 0,
    y: 0,
    left: 0,
    top: 0,
    right: width,
    bottom: 32,
    width,
    height: 32,
    toJSON: () => ({}),
  } as DOMRect);
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      disconnect() {}
    },
  );
  return () => {
    measure.mockRestore();
    vi.unstubAllGlobals();
  };
}
