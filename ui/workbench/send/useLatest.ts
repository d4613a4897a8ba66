import { useLayoutEffect, useRef, type RefObject } from "react";

/**
 * A ref that holds the newest props after each render, so that handlers of
 * stable identity, and a send still running, read what the root view holds now.
 */
export function useLatest<T>(value: T): RefObject<T> {
  const latest = useRef(value);
  useLayoutEffect(() => {
    latest.current = value;
  });
  return latest;
}
