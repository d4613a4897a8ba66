import type { ReactNode } from "react";
import { joinClassNames } from "../../shell/classNames";

export interface ActivityButtonProps {
  icon: ReactNode;
  active: boolean;
  onClick: () => void;
}

export function ActivityButton({ icon, active, onClick }: ActivityButtonProps) {
  return (
    <button
      type="button"
      aria-current={active ? "page" : undefined}
      onClick={onClick}
      className={joinClassNames(
        "flex h-10 w-10 shrink-0 items-center justify-center rounded-xl transition-colors [&_svg]:h-5 [&_svg]:w-5",
        active ? "bg-primary/10 text-primary" : "text-muted-foreground hover:bg-foreground/5 hover:text-foreground",
      )}
    >
      {icon}
    </button>
  );
}
