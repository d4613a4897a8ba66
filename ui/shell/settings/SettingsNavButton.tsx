import type { ReactNode } from "react";
import { joinClassNames } from "../classNames";

export interface SettingsNavButtonProps {
  icon: ReactNode;
  label: string;
  active?: boolean;
  onClick: () => void;
}

export function SettingsNavButton({ icon, label, active = false, onClick }: SettingsNavButtonProps) {
  return (
    <button
      type="button"
      aria-current={active ? "true" : undefined}
      onClick={onClick}
      className={joinClassNames(
        "flex w-full items-center gap-3 rounded-xl px-4 py-2.5 text-sm font-medium transition-colors",
        active ? "bg-primary/10 text-primary" : "text-muted-foreground hover:bg-secondary/50 hover:text-foreground",
      )}
    >
      {icon}
      {label}
    </button>
  );
}
