import { windowDragMarker } from "../native/window";

// The strip across the top of the window by which it is moved.
export function DragStrip() {
  return (
    <div
      {...windowDragMarker}
      data-testid="drag-strip"
      className="h-8 w-full shrink-0 border-b border-border/50 bg-background select-none"
    />
  );
}
