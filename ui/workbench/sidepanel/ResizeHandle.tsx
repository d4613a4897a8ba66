import { joinClassNames } from "../../shell/classNames";

export interface ResizeHandleProps {
  isResizing: boolean;
  startResize: () => void;
}

// The strip right of the side panel that starts the width drag.
export function ResizeHandle({ isResizing, startResize }: ResizeHandleProps) {
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="Resize side panel"
      className={joinClassNames(
        "relative z-50 h-full w-1 shrink-0 cursor-col-resize transition-colors",
        // While dragging the pointer is usually over the strip, so the hover
        // tint must not replace the full colour.
        isResizing ? "bg-primary" : "hover:bg-primary/40",
      )}
      onMouseDown={startResize}
    />
  );
}
