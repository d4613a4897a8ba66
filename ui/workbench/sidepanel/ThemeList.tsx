import { Check } from "lucide-react";
import type { Theme } from "../../shell/themes";
import { joinClassNames } from "../../shell/classNames";

export interface ThemeListProps {
  themes: readonly Theme[];
  activeThemeName: string;
  onApplyTheme: (theme: Theme) => void;
}

export function ThemeList({ themes, activeThemeName, onApplyTheme }: ThemeListProps) {
  return (
    <div className="flex flex-col gap-3">
      {themes.map((theme, index) => {
        const active = theme.name === activeThemeName;
        return (
          <button
            key={index}
            type="button"
            aria-pressed={active}
            className={joinClassNames(
              "flex items-center gap-3 rounded-xl border p-3 text-left text-sm transition-colors",
              active ? "border-primary bg-primary/5" : "border-border/50 hover:bg-secondary/40",
            )}
            onClick={() => onApplyTheme(theme)}
          >
            <span className="h-4 w-4 shrink-0 rounded-full" style={{ backgroundColor: theme.color }} />
            <span className="flex-1 truncate">{theme.name}</span>
            {active ? <Check className="h-4 w-4 shrink-0 text-primary" aria-label="active theme" /> : null}
          </button>
        );
      })}
    </div>
  );
}
