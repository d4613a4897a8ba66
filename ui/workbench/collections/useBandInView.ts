import { useLayoutEffect, useState, type RefObject } from "react";

// Lines drawn beyond each edge of the view, so a short scroll shows lines
// already there; the band moves in steps of this size.
export const OVERSCAN = 400;

// A band of the lines in pixels from their top, or null for all of them.
export type Band = { from: number; to: number } | null;

function sameBand(a: Band, b: Band): boolean {
  return a === b || (a !== null && b !== null && a.from === b.from && a.to === b.to);
}

// The band of the lines inside the view of the panel that scrolls them,
// widened to whole steps. Where nothing scrolls them or the view has no
// height (as where nothing is laid out), all are drawn. It is measured again
// when their height changes, not for every change of a line: measuring lays
// the page out at once, and a keystroke in a saved request changes a line
// without moving any. One measure serves the whole panel, whatever the number
// of collections in it.
export function useBandInView(container: RefObject<HTMLDivElement | null>, height: number): Band {
  // Before the first measure, the first screen of lines.
  const [band, setBand] = useState<Band>(() => ({
    from: 0,
    to: (typeof window === "undefined" ? 0 : window.innerHeight) + OVERSCAN,
  }));
  useLayoutEffect(() => {
    const lines = container.current;
    const scroller = lines?.closest<HTMLElement>("[data-scroll-area]") ?? null;
    if (!lines || !scroller) {
      // Known only once the lines are in the page, and set before it is drawn,
      // which is what a layout effect is for.
      // eslint-disable-next-line react-hooks/set-state-in-effect
      setBand(null);
      return;
    }
    const update = () => {
      const view = scroller.clientHeight;
      if (!(view > 0)) {
        setBand((current) => (current === null ? current : null));
        return;
      }
      const top = scroller.getBoundingClientRect().top - lines.getBoundingClientRect().top;
      const next = {
        from: Math.floor((top - OVERSCAN) / OVERSCAN) * OVERSCAN,
        to: Math.ceil((top + view + OVERSCAN) / OVERSCAN) * OVERSCAN,
      };
      setBand((current) => (sameBand(current, next) ? current : next));
    };
    update();
    scroller.addEventListener("scroll", update, { passive: true });
    window.addEventListener("resize", update);
    // The panel's own height changes with the window and the layout around it.
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    observer?.observe(scroller);
    return () => {
      scroller.removeEventListener("scroll", update);
      window.removeEventListener("resize", update);
      observer?.disconnect();
    };
  }, [container, height]);
  return band;
}
