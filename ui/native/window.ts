import { invoke } from "./bridge";

// The window service's two operations that the page is granted: moving the
// window from a drag area and toggling maximisation on a double press.
export function startDragging(): Promise<void> {
  return invoke<void>("plugin:window|start_dragging");
}

export function toggleMaximize(): Promise<void> {
  return invoke<void>("plugin:window|internal_toggle_maximize");
}

interface DragPress {
  button: number;
  detail: number;
  target: EventTarget | null;
  currentTarget: EventTarget | null;
}

function report(reason: unknown) {
  console.error("Window drag failed:", reason);
}

// Only a primary-button press on the marked element itself moves the window;
// presses on its children (buttons, inputs) keep their own meaning.
export function handleDragPress(press: DragPress): void {
  if (press.button !== 0 || press.target !== press.currentTarget) return;
  if (press.detail === 2) toggleMaximize().catch(report);
  else startDragging().catch(report);
}

// Spread onto any element that should move the window.
export const windowDragMarker = {
  "data-window-drag": "",
  onMouseDown: handleDragPress,
} as const;
