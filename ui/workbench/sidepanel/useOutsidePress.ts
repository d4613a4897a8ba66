import { useEffect, useRef, type RefObject } from "react";

// Calls `onOutside` for every mouse-button press in the document that lands
// outside `area`. The subscription lives as long as the caller, so a menu
// needs no extra bookkeeping when it opens or closes.
export function useOutsidePress(area: RefObject<HTMLElement | null>, onOutside: () => void): void {
  const latest = useRef(onOutside);
  useEffect(() => {
    latest.current = onOutside;
  });
  useEffect(() => {
    const listener = (event: MouseEvent) => {
      const target = event.target;
      if (target instanceof Node && area.current?.contains(target)) return;
      latest.current();
    };
    document.addEventListener("mousedown", listener);
    return () => document.removeEventListener("mousedown", listener);
  }, [area]);
}
