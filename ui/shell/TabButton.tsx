import { joinClassNames, mergeClasses } from "./classNames";

export interface TabButtonProps {
  active: boolean;
  onClick: () => void;
  label: string;
  /** The colour of an inactive label; the response pane's tabs are fainter. */
  inactiveClassName?: string;
  /** Changes to the spacing, which a caller's classes override. */
  className?: string;
}

export function TabButton({
  active,
  onClick,
  label,
  inactiveClassName = "text-muted-foreground",
  className,
}: TabButtonProps) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={active}
      onClick={onClick}
      className={mergeClasses(
        "relative h-full whitespace-nowrap border-b-2 px-1 font-heading text-[11px] font-bold uppercase tracking-widest transition-colors",
        active
          ? "border-primary text-primary"
          : joinClassNames("border-transparent hover:text-foreground", inactiveClassName),
        className,
      )}
    >
      {label}
    </button>
  );
}
