import { useEffect, useState } from "react";
import { INITIAL_PANE_HEIGHT, paneHeight } from "./paneHeight";

// The pane's own height, changed by dragging its top edge. The window-wide
// listeners and the row-resize pointer exist only while a drag runs.
export function useHeightDrag() {
  const [height, setHeight] = useState(INITIAL_PANE_HEIGHT);
  const [dragging, setDragging] = useState(false);

  useEffect(() => {
    if (!dragging) return;
    const onMove = (event: MouseEvent) => setHeight(paneHeight(window.innerHeight, event.clientY));
    const onUp = () => setDragging(false);
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
    document.body.style.cursor = "row-resize";
    return () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
      document.body.style.cursor = "";
    };
  }, [dragging]);

  return { height, dragging, startDrag: () => setDragging(true) };
}
