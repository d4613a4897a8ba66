import { useCallback, useRef, useState } from "react";
import { useOutsidePress } from "../../shell/useOutsidePress";

// The open state of a picker's menu. A mouse press anywhere outside the
// picker's block (its button and its menu) closes the menu; a press inside
// leaves it alone so the button can toggle it.
export function usePickerMenu<T extends HTMLElement>() {
  const [open, setOpen] = useState(false);
  const blockRef = useRef<T>(null);
  const close = useCallback(() => setOpen(false), []);
  useOutsidePress(blockRef, close);
  const toggle = useCallback(() => setOpen((wasOpen) => !wasOpen), []);
  return { open, toggle, close, blockRef };
}
