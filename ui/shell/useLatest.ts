import { useLayoutEffect, useRef, type RefObject } from "react";

/**
 * A ref that holds the value of the last committed render, so that handlers
 * of stable identity, and work still running such as a send, read what the
 * view holds now. It is set once the render commits, so a render that React
 * throws away never shows through it.
 */
export function useLatest<T>(value: T): RefObject<T> {
  const latest = useRef(value);
  useLayoutEffect(() => {
    latest.current = value;
  });
  return latest;
}
