import { useRef } from "react";

// A reference that always holds the value of the last render, so handlers can
// stay the same across renders and still read current state.
export function useLatest<T>(value: T) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}
