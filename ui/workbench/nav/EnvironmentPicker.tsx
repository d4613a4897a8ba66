import { Check, Globe } from "lucide-react";
import { memo } from "react";
import { joinClassNames } from "../../shell/classNames";
import { PickerButton } from "./PickerButton";
import { usePickerMenu } from "./usePickerMenu";

export interface EnvironmentPickerProps {
  environments: string[];
  activeEnv: string;
  onSelect: (name: string) => void;
}

export const EnvironmentPicker = memo(function EnvironmentPicker({
  environments,
  activeEnv,
  onSelect,
}: EnvironmentPickerProps) {
  const { open, toggle, close, blockRef } = usePickerMenu<HTMLDivElement>();

  return (
    <div ref={blockRef} className="relative min-w-0">
      <PickerButton
        icon={<Globe className="h-4 w-4" />}
        label="Env"
        value={activeEnv}
        open={open}
        onClick={toggle}
        className="min-w-[140px] @max-[440px]/bar:min-w-0"
      />
      {open && (
        <div className="absolute top-full right-0 z-50 mt-2 w-56 overflow-hidden rounded-xl border border-border bg-popover shadow-2xl">
          {environments.length === 0 ? (
            <p className="px-3 py-4 text-center text-xs text-muted-foreground">No environments found</p>
          ) : (
            <ul className="max-h-64 overflow-y-auto p-1">
              {environments.map((name) => {
                const active = name === activeEnv;
                return (
                  <li key={name} aria-current={active ? "true" : undefined}>
                    <button
                      type="button"
                      onClick={() => {
                        onSelect(name);
                        close();
                      }}
                      className={joinClassNames(
                        "flex w-full items-center justify-between gap-2 rounded-lg px-3 py-2 text-left text-xs font-medium",
                        active ? "bg-primary/10 text-primary" : "text-foreground hover:bg-secondary/50",
                      )}
                    >
                      <span className="truncate">{name}</span>
                      {active && <Check data-testid="active-env-mark" className="h-3.5 w-3.5 shrink-0" />}
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          <p className="border-t border-border/50 px-3 py-2 text-[10px] text-muted-foreground">
            Manage environments in the sidebar
          </p>
        </div>
      )}
    </div>
  );
});
