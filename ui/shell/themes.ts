import { isRecord } from "../store/normalize";
import { readStorage, STORAGE_KEYS, writeStorage, type WriteResult } from "../store/storage";

export interface Theme {
  name: string;
  class?: string;
  color?: string;
  [extra: string]: unknown;
}

function theme(name: string, color: string): Theme {
  return { name, class: `theme-${name.toLowerCase()}`, color };
}

export const THEMES: readonly Theme[] = [
  theme("Lime", "#a3e635"),
  theme("Emerald", "#10b981"),
  theme("Teal", "#14b8a6"),
  theme("Cyan", "#06b6d4"),
  theme("Sky", "#0ea5e9"),
  theme("Blue", "#3b82f6"),
  theme("Indigo", "#6366f1"),
  theme("Violet", "#8b5cf6"),
  theme("Purple", "#a855f7"),
  theme("Fuchsia", "#d946ef"),
  theme("Pink", "#ec4899"),
  theme("Rose", "#f43f5e"),
  theme("Red", "#ef4444"),
  theme("Orange", "#f97316"),
  theme("Amber", "#f59e0b"),
  theme("Yellow", "#eab308"),
  theme("Slate", "#475569"),
  theme("Stone", "#57534e"),
  theme("Zinc", "#52525b"),
  theme("Neutral", "#737373"),
];

export type ThemeMode = "light" | "dark" | "dark-grey" | "system";
export const THEME_MODES: readonly ThemeMode[] = ["light", "dark", "dark-grey", "system"];
export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

export function darkSchemeQuery(): MediaQueryList | undefined {
  return typeof window.matchMedia === "function" ? window.matchMedia(DARK_SCHEME_QUERY) : undefined;
}

function byName(name: unknown): Theme | undefined {
  return THEMES.find((t) => t.name === name);
}

// A stored theme record is used as it is; its text fields must be texts, and
// its class one class name, or start-up would break on it.
function usableTheme(value: Record<string, unknown>): Theme | undefined {
  for (const field of ["name", "class", "color"]) {
    if (field in value && typeof value[field] !== "string") return undefined;
  }
  if (typeof value.class === "string" && /\s/.test(value.class)) return undefined;
  return value as Theme;
}

// The stored JSON record, else the built-in theme named by the stored text,
// else the first theme.
export function readStoredTheme(): Theme {
  const stored = readStorage(STORAGE_KEYS.theme);
  if (!stored) return THEMES[0];
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return byName(stored) ?? THEMES[0];
  }
  if (isRecord(value)) return usableTheme(value) ?? THEMES[0];
  return byName(value) ?? byName(stored) ?? THEMES[0];
}

export function readStoredThemeMode(): string {
  return readStorage(STORAGE_KEYS.themeMode) || "system";
}

// Exactly one theme class on the root element (none for a record without one).
export function putThemeClass(theme: Theme, root: HTMLElement = document.documentElement): void {
  for (const t of THEMES) if (t.class) root.classList.remove(t.class);
  if (theme.class) root.classList.add(theme.class);
}

export function storeTheme(theme: Theme): WriteResult {
  return writeStorage(STORAGE_KEYS.theme, JSON.stringify(theme));
}

export function storeThemeMode(mode: string): WriteResult {
  return writeStorage(STORAGE_KEYS.themeMode, mode);
}

// The dark values live on the root rule; "light" and "dark-grey" replace
// them. An unknown word shows the dark values.
export function putModeClass(mode: string, systemIsDark: boolean, root: HTMLElement = document.documentElement): void {
  root.classList.remove("light", "dark-grey");
  if (mode === "light" || (mode === "system" && !systemIsDark)) root.classList.add("light");
  else if (mode === "dark-grey") root.classList.add("dark-grey");
}

// The classes of the stored theme and mode, as the page's hooks put them on
// once it has drawn (without the query the dark values show). The page puts
// them on before its first render too, so that its first frame is drawn in
// them: put on later, they change every colour on the screen, and each
// control that eases its colours is drawn again until it has.
export function putStoredThemeClasses(root: HTMLElement = document.documentElement): void {
  putModeClass(readStoredThemeMode(), darkSchemeQuery()?.matches ?? true, root);
  putThemeClass(readStoredTheme(), root);
}
