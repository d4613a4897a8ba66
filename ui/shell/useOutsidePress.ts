import { useEffect, type RefObject } from "react";
import { useLatest } from "./useLatest";

// Calls `onOutside` for every mouse-button press in the document that lands
// outside `area`. The subscription lives as long as the caller, so a menu
// needs no extra bookkeeping when it opens or closes.
export function useOutsidePress(area: RefObject<HTMLElement | null>, onOutside: () => void): void {
  const latest = useLatest(onOutside);
  useEffect(() => {
    const listener = (event: MouseEvent) => {
      const target = event.target;
      if (target instanceof Node && area.current?.contains(target)) return;
      latest.current();
    };
    document.addEventListener("mousedown", listener);
    return () => document.removeEventListener("mousedown", listener);
  }, [area, latest]);
}
