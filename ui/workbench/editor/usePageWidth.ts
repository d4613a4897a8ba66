import { useSyncExternalStore } from "react";

/** The page's width steps: under 768 pixels, 768 to 1023, and 1024 on. */
export type WidthStep = "narrow" | "medium" | "wide";

export function widthStep(width: number): WidthStep {
  if (width >= 1024) return "wide";
  if (width >= 768) return "medium";
  return "narrow";
}

function subscribe(onChange: () => void): () => void {
  window.addEventListener("resize", onChange);
  return () => window.removeEventListener("resize", onChange);
}

// Only a change of step renders again, not every pixel of a resize.
export function usePageWidth(): WidthStep {
  return useSyncExternalStore(subscribe, () => widthStep(window.innerWidth));
}
