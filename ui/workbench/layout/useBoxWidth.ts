import { useLayoutEffect, useRef, useState } from "react";

// The width of the element that the returned ref is put on, followed as it
// changes. It is measured before the first paint, so what depends on it never
// shows at a wrong width. Where the engine has no ResizeObserver the width
// counts as unbounded and everything is shown.
export function useBoxWidth<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState(Number.POSITIVE_INFINITY);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const measure = () => setWidth(element.getBoundingClientRect().width);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, width] as const;
}
