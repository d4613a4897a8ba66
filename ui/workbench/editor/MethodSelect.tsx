import { ChevronDown } from "lucide-react";
import { joinClassNames } from "../../shell/classNames";
import { usePickerMenu } from "../nav/usePickerMenu";
import { HTTP_METHODS, methodLabel, methodTextClass, type MethodCasing } from "./methods";

export interface MethodSelectProps {
  value: string;
  onChange: (method: string) => void;
  casing: MethodCasing;
}

export function MethodSelect({ value, onChange, casing }: MethodSelectProps) {
  const { open, toggle, close, blockRef } = usePickerMenu<HTMLDivElement>();
  return (
    <div ref={blockRef} className="relative shrink-0">
      <button
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={toggle}
        className={joinClassNames(
          "flex h-full items-center gap-1.5 px-3 font-mono text-sm font-bold transition-colors hover:bg-secondary/40",
          methodTextClass(value),
        )}
      >
        {methodLabel(value, casing)}
        <ChevronDown className={joinClassNames("h-3.5 w-3.5 opacity-60 transition-transform", open && "rotate-180")} />
      </button>
      {open && (
        <ul
          role="listbox"
          className="absolute top-full left-0 z-50 mt-2 w-32 overflow-hidden rounded-xl border border-border bg-popover p-1 shadow-2xl"
        >
          {HTTP_METHODS.map((method) => (
            <li key={method} role="option" aria-selected={method === value}>
              <button
                type="button"
                onClick={() => {
                  onChange(method);
                  close();
                }}
                className={joinClassNames(
                  "w-full rounded-lg px-3 py-2 text-left font-mono text-xs font-bold transition-colors hover:bg-secondary/60",
                  methodTextClass(method),
                  method === value && "bg-secondary",
                )}
              >
                {methodLabel(method, casing)}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
