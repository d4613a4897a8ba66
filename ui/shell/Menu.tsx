import type { ReactNode } from "react";
import { mergeClasses } from "./classNames";

// A small drop-down list. Its parent places it (width and edge); presses
// inside it never reach the row or card it belongs to.
export function Menu({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <div
      role="menu"
      className={mergeClasses(
        "absolute top-full z-50 mt-1 overflow-hidden rounded-xl border border-border/50 bg-card/95 py-1 shadow-xl backdrop-blur-xl",
        className,
      )}
      onClick={(event) => event.stopPropagation()}
    >
      {children}
    </div>
  );
}

export interface MenuItemProps {
  icon: ReactNode;
  label: string;
  onSelect: () => void;
  destructive?: boolean;
}

export function MenuItem({ icon, label, onSelect, destructive = false }: MenuItemProps) {
  return (
    <button
      type="button"
      role="menuitem"
      className={mergeClasses(
        "flex w-full items-center gap-2 px-3 py-2 text-left text-xs transition-colors hover:bg-secondary/60",
        destructive ? "text-destructive hover:bg-destructive/10" : "text-foreground",
      )}
      onClick={onSelect}
    >
      {icon}
      {label}
    </button>
  );
}

export function MenuSeparator() {
  return <div role="separator" className="my-1 h-px bg-border/50" />;
}
