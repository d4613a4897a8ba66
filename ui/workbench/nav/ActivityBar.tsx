import { memo, type ReactNode } from "react";
import { Box, Folder, Globe, History, House, LayoutPanelLeft, Palette, Settings } from "lucide-react";
import { logoImage } from "../../shell/Logo";
import type { User } from "../../store/records";
import { AccountEntry } from "./AccountEntry";
import { ActivityButton } from "./ActivityButton";

// The pages the bar opens; the side-panel pages are all but home and settings.
export type PageKey = "home" | "projects" | "history" | "environments" | "collections" | "user" | "themes" | "settings";

export interface ActivityBarProps {
  activePage: PageKey | null;
  onPageChange: (page: PageKey | null) => void;
  user: User | null;
}

interface PageEntry {
  page: PageKey | null;
  icon: ReactNode;
}

const WORKSPACE_PAGES: PageEntry[] = [
  { page: "projects", icon: <Box /> },
  { page: null, icon: <LayoutPanelLeft /> },
  { page: "history", icon: <History /> },
  { page: "environments", icon: <Globe /> },
  { page: "collections", icon: <Folder /> },
];

function Separator() {
  return <span aria-hidden="true" className="my-1 h-px w-6 shrink-0 bg-border" />;
}

export const ActivityBar = memo(function ActivityBar({ activePage, onPageChange, user }: ActivityBarProps) {
  return (
    <nav className="flex h-full w-[60px] shrink-0 flex-col items-center gap-3 border-r border-border/50 bg-card/30 py-3">
      <div className="flex h-10 w-10 shrink-0 items-center justify-center overflow-hidden rounded-xl">
        <img src={logoImage} alt="Quorvell" className="h-full w-full object-contain" />
      </div>
      <div className="no-scrollbar flex min-h-0 w-full flex-1 flex-col items-center justify-between gap-3 overflow-y-auto">
        <div className="flex flex-col items-center gap-2">
          <ActivityButton icon={<House />} active={activePage === "home"} onClick={() => onPageChange("home")} />
          <Separator />
          {WORKSPACE_PAGES.map(({ page, icon }) => (
            <ActivityButton
              key={page ?? "workspace"}
              icon={icon}
              active={activePage === page}
              onClick={() => onPageChange(page)}
            />
          ))}
        </div>
        <div className="flex flex-col items-center gap-2">
          <Separator />
          <AccountEntry user={user} active={activePage === "user"} onClick={() => onPageChange("user")} />
          <Separator />
          <ActivityButton icon={<Palette />} active={activePage === "themes"} onClick={() => onPageChange("themes")} />
          {/* The settings screen lies over the workspace and is no page, so the gear is never current. */}
          <ActivityButton icon={<Settings />} active={false} onClick={() => onPageChange("settings")} />
        </div>
      </div>
    </nav>
  );
});
