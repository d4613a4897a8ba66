import type { MouseEvent, ReactNode } from "react";
import { mergeClasses } from "./classNames";

// A small button inside a clickable row or card: it shows while the pointer
// is over the row, and pressing it never counts as pressing the row.
export function RowAction({
  label,
  onPress,
  className,
  children,
}: {
  label: string;
  onPress: () => void;
  className?: string;
  children: ReactNode;
}) {
  const press = (event: MouseEvent) => {
    event.stopPropagation();
    onPress();
  };
  return (
    <button
      type="button"
      aria-label={label}
      className={mergeClasses(
        "rounded-md p-1 text-muted-foreground opacity-0 transition-opacity group-hover:opacity-100 hover:text-foreground focus-visible:opacity-100",
        className,
      )}
      onClick={press}
    >
      {children}
    </button>
  );
}
