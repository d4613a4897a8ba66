import type { MethodCasing } from "../../store/records";
import { joinClassNames } from "../classNames";

const CHOICES: readonly { casing: MethodCasing; label: string }[] = [
  { casing: "upper", label: "UPPERCASE" },
  { casing: "lower", label: "lowercase" },
];

export interface CasingControlProps {
  methodCasing: MethodCasing;
  onMethodCasingChange: (casing: MethodCasing) => void;
}

export function CasingControl({ methodCasing, onMethodCasingChange }: CasingControlProps) {
  return (
    <div className="inline-flex self-start rounded-xl border bg-secondary/30 p-1.5">
      {CHOICES.map(({ casing, label }) => {
        const selected = casing === methodCasing;
        return (
          <button
            key={casing}
            type="button"
            aria-pressed={selected}
            onClick={() => onMethodCasingChange(casing)}
            className={joinClassNames(
              "rounded-lg px-6 py-2 text-xs font-black uppercase transition-[color,background-color,box-shadow]",
              selected ? "bg-primary text-primary-foreground shadow-lg" : "text-muted-foreground hover:text-foreground",
            )}
          >
            {label}
          </button>
        );
      })}
    </div>
  );
}
