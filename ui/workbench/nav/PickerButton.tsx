import type { ReactNode } from "react";
import { ChevronDown } from "lucide-react";
import { joinClassNames } from "../../shell/classNames";

export interface PickerButtonProps {
  icon: ReactNode;
  label: string;
  value: string;
  open: boolean;
  onClick: () => void;
  className?: string;
}

// The face of a header picker: an icon, a small label over the current value,
// and a chevron that turns while the menu is open.
export function PickerButton({ icon, label, value, open, onClick, className }: PickerButtonProps) {
  return (
    <button
      type="button"
      aria-expanded={open}
      onClick={onClick}
      className={joinClassNames(
        "flex h-10 w-full items-center gap-2.5 rounded-xl border border-border/50 bg-secondary/30 px-3 text-left transition-colors hover:bg-secondary/60",
        className,
      )}
    >
      <span className="shrink-0 text-primary">{icon}</span>
      <span className="flex min-w-0 flex-1 flex-col">
        <span className="truncate text-[8px] font-black uppercase tracking-widest text-muted-foreground">{label}</span>
        <span data-testid="picker-value" className="truncate text-xs font-bold text-foreground">
          {value}
        </span>
      </span>
      <ChevronDown
        className={joinClassNames(
          "h-3.5 w-3.5 shrink-0 text-muted-foreground transition-transform",
          open && "rotate-180",
        )}
      />
    </button>
  );
}
