import { Cloud, Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import type { ThemeMode } from "../themes";
import { joinClassNames } from "../classNames";
import { CHOICE_GRID, ChoiceCard } from "./ChoiceCard";

const MODES: readonly { mode: ThemeMode; label: string; Icon: LucideIcon }[] = [
  { mode: "light", label: "Light", Icon: Sun },
  { mode: "dark", label: "Dark", Icon: Moon },
  { mode: "dark-grey", label: "Dark Grey", Icon: Cloud },
  { mode: "system", label: "System", Icon: Monitor },
];

export interface ModeCardsProps {
  themeMode: string;
  onThemeModeChange: (mode: string) => void;
}

// A stored word outside the four marks no card.
export function ModeCards({ themeMode, onThemeModeChange }: ModeCardsProps) {
  return (
    <div className={CHOICE_GRID}>
      {MODES.map(({ mode, label, Icon }) => {
        const selected = mode === themeMode;
        return (
          <ChoiceCard key={mode} selected={selected} onClick={() => onThemeModeChange(mode)} className="items-center">
            <Icon className={joinClassNames("h-6 w-6", !selected && "text-muted-foreground")} />
            <span className="text-xs font-bold">{label}</span>
          </ChoiceCard>
        );
      })}
    </div>
  );
}
