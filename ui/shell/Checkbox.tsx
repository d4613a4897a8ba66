import { Check } from "lucide-react";
import { joinClassNames } from "./classNames";

export interface CheckboxProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  className?: string;
}

export function Checkbox({ checked, onChange, className }: CheckboxProps) {
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={checked}
      onClick={() => onChange(!checked)}
      className={joinClassNames(
        "flex h-4 w-4 shrink-0 items-center justify-center rounded border transition-colors",
        checked
          ? "border-primary bg-primary"
          : "border-muted-foreground/30 bg-transparent hover:border-muted-foreground/60",
        className,
      )}
    >
      {checked && <Check className="h-3 w-3 text-black" strokeWidth={3} />}
    </button>
  );
}
