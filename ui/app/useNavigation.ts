import { useCallback, useState } from "react";
import { openWithSystem } from "../native/opener";
import type { PageKey } from "../workbench/nav/ActivityBar";
import { siteBaseUrl } from "../account/urls";

export type SidePage = Exclude<PageKey, "home" | "settings">;

export function useNavigation() {
  // None while the home screen shows, so the workspace always opens without
  // a side-panel page.
  const [activePage, setActivePage] = useState<SidePage | null>(null);
  const [showHome, setShowHome] = useState(true);
  const [showSettings, setShowSettings] = useState(false);

  const changePage = useCallback((page: PageKey | null) => {
    if (page === "home") {
      setShowHome(true);
      setActivePage(null);
    } else if (page === "settings") {
      setShowSettings(true);
      setActivePage(null);
    } else setActivePage(page);
  }, []);
  const closeSidePanel = useCallback(() => setActivePage(null), []);
  const openSettings = useCallback(() => {
    setShowHome(false);
    setShowSettings(true);
  }, []);
  const closeSettings = useCallback(() => setShowSettings(false), []);
  // Nothing waits for the browser, and a failure is not the user's to handle.
  const openDocs = useCallback(() => {
    openWithSystem(`${siteBaseUrl}/docs`).catch((reason) => console.error("Could not open the documentation:", reason));
  }, []);

  return {
    activePage,
    setActivePage,
    showHome,
    setShowHome,
    showSettings,
    changePage,
    closeSidePanel,
    openSettings,
    closeSettings,
    openDocs,
  };
}

export type Navigation = ReturnType<typeof useNavigation>;
