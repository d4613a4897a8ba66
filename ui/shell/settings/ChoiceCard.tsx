import type { ReactNode } from "react";
import { joinClassNames } from "../classNames";

// The grid and the card shape that the mode cards and the theme cards share.
export const CHOICE_GRID = "grid grid-cols-2 gap-4 md:grid-cols-4";

export interface ChoiceCardProps {
  selected: boolean;
  onClick: () => void;
  className?: string;
  children: ReactNode;
}

export function ChoiceCard({ selected, onClick, className, children }: ChoiceCardProps) {
  return (
    <button
      type="button"
      aria-pressed={selected}
      onClick={onClick}
      className={joinClassNames(
        "flex flex-col gap-3 rounded-2xl border p-4 transition-[color,background-color,border-color,box-shadow,scale] hover:scale-[1.02] active:scale-[0.98]",
        selected
          ? "border-primary bg-primary/5 text-primary shadow-lg shadow-primary/10"
          : "border-border/50 bg-secondary/20 hover:border-border hover:bg-secondary/40",
        className,
      )}
    >
      {children}
    </button>
  );
}
