import { Check } from "lucide-react";
import type { Theme } from "../themes";
import { CHOICE_GRID, ChoiceCard } from "./ChoiceCard";

export interface ThemeGridProps {
  themes: readonly Theme[];
  activeTheme: Theme;
  onApplyTheme: (theme: Theme) => void;
}

// The active theme is known by its name, so a stored record that is not one
// of the built-in objects still marks its card.
export function ThemeGrid({ themes, activeTheme, onApplyTheme }: ThemeGridProps) {
  return (
    <div className={CHOICE_GRID}>
      {themes.map((theme, index) => {
        const selected = theme.name === activeTheme.name;
        const color = typeof theme.color === "string" ? theme.color : undefined;
        return (
          <ChoiceCard key={index} selected={selected} onClick={() => onApplyTheme(theme)}>
            <span
              data-testid="theme-preview"
              className="flex aspect-video w-full items-center justify-center rounded-xl"
              style={{ backgroundColor: color && `${color}20` }}
            >
              <span className="h-8 w-8 rounded-full shadow-xl" style={{ backgroundColor: color }} />
            </span>
            <span className="flex w-full items-center justify-between">
              <span className="text-xs font-bold">{theme.name}</span>
              {selected ? <Check className="h-4 w-4 text-primary" aria-label="active theme" /> : null}
            </span>
          </ChoiceCard>
        );
      })}
    </div>
  );
}
