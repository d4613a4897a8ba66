import { useCallback, useEffect, useState } from "react";
import type { StorageReport } from "../store/storageReport";
import {
  darkSchemeQuery,
  putModeClass,
  putThemeClass,
  readStoredTheme,
  readStoredThemeMode,
  storeTheme,
  storeThemeMode,
  type Theme,
} from "./themes";

export function useTheme(report: StorageReport) {
  const [activeTheme, setActiveTheme] = useState<Theme>(readStoredTheme);
  const [themeMode, setThemeMode] = useState<string>(readStoredThemeMode);

  // Applies the mode, and follows the system's colour scheme while the mode
  // is "system". Without the query the dark values show.
  useEffect(() => {
    const query = darkSchemeQuery();
    putModeClass(themeMode, query?.matches ?? true);
    if (themeMode !== "system" || !query) return;
    const follow = (event: MediaQueryListEvent) => putModeClass("system", event.matches);
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [themeMode]);

  const applyTheme = useCallback(
    (theme: Theme) => {
      putThemeClass(theme);
      setActiveTheme(theme);
      report("theme", storeTheme(theme));
    },
    [report],
  );

  const changeThemeMode = useCallback(
    (mode: string) => {
      setThemeMode(mode);
      report("theme-mode", storeThemeMode(mode));
    },
    [report],
  );

  return { activeTheme, applyTheme, themeMode, changeThemeMode };
}

export type ThemeState = ReturnType<typeof useTheme>;
