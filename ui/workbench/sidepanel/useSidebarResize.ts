import { useCallback, useEffect } from "react";
import { sidebarWidthAt } from "./sidebarWidth";

export interface SidebarResizeState {
  isResizing: boolean;
  setIsResizing: (resizing: boolean) => void;
  setSidebarWidth: (width: number) => void;
}

// The width drag as the root view runs it: the handle's press starts it, and
// only while it runs does the window report pointer moves and the release.
export function useSidebarResize({ isResizing, setIsResizing, setSidebarWidth }: SidebarResizeState) {
  const startResize = useCallback(() => setIsResizing(true), [setIsResizing]);
  const stopResize = useCallback(() => setIsResizing(false), [setIsResizing]);

  useEffect(() => {
    if (!isResizing) return;
    const move = (event: MouseEvent) => setSidebarWidth(sidebarWidthAt(event.clientX, window.innerWidth));
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", stopResize);
    return () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", stopResize);
    };
  }, [isResizing, setSidebarWidth, stopResize]);

  return { startResize, stopResize };
}
