import { useCallback, useEffect, useRef, useState } from "react";

// The open state of a picker's menu. A mouse press anywhere outside the
// picker's block (its button and its menu) closes the menu; a press inside
// leaves it alone so the button can toggle it. The document listener is added
// once per picker, not on every opening.
export function usePickerMenu<T extends HTMLElement>() {
  const [open, setOpen] = useState(false);
  const blockRef = useRef<T>(null);

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      const block = blockRef.current;
      if (block && event.target instanceof Node && block.contains(event.target)) return;
      setOpen(false);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, []);

  const toggle = useCallback(() => setOpen((wasOpen) => !wasOpen), []);
  const close = useCallback(() => setOpen(false), []);
  return { open, toggle, close, blockRef };
}
