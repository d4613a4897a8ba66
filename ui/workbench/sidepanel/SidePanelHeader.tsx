import { ArrowUpDown, Download, Plus, Upload, X } from "lucide-react";
import { useCallback, useRef, useState, type ReactNode } from "react";
import { Button } from "../../shell/Button";
import { joinClassNames } from "../../shell/classNames";
import { Menu, MenuItem } from "../../shell/Menu";
import { useOutsidePress } from "../../shell/useOutsidePress";

export interface SidePanelHeaderProps {
  page: string;
  onClose: () => void;
  onCreateProject: () => void;
  onStartCreateCollection: () => void;
  onImportCollections: () => void;
  onExportCollections: () => void;
  onCreateEnv: () => void;
}

const ICON = "h-4 w-4";
// In the narrowest panel the buttons close up, to leave the heading a few letters.
const BUTTON_SIZE = "h-8 w-8 shrink-0 @max-[220px]/header:h-7 @max-[220px]/header:w-7";

function HeaderButton({ title, onClick, children }: { title: string; onClick: () => void; children: ReactNode }) {
  return (
    <Button variant="ghost" size="icon" className={BUTTON_SIZE} title={title} onClick={onClick}>
      {children}
    </Button>
  );
}

function ManageCollections({ onImport, onExport }: { onImport: () => void; onExport: () => void }) {
  const [open, setOpen] = useState(false);
  const area = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useOutsidePress(area, close);
  const choose = (call: () => void) => () => {
    call();
    close();
  };
  return (
    <div ref={area} className="relative">
      <Button
        variant="ghost"
        size="icon"
        title="Manage Collections"
        aria-pressed={open}
        className={joinClassNames(BUTTON_SIZE, open && "bg-secondary text-primary")}
        onClick={() => setOpen((current) => !current)}
      >
        <ArrowUpDown className={ICON} />
      </Button>
      {open ? (
        <Menu className="left-0 w-32">
          <MenuItem icon={<Upload className="h-3.5 w-3.5" />} label=" Import" onSelect={choose(onImport)} />
          <MenuItem icon={<Download className="h-3.5 w-3.5" />} label=" Export" onSelect={choose(onExport)} />
        </Menu>
      ) : null}
    </div>
  );
}

export function SidePanelHeader({
  page,
  onClose,
  onCreateProject,
  onStartCreateCollection,
  onImportCollections,
  onExportCollections,
  onCreateEnv,
}: SidePanelHeaderProps) {
  return (
    <div
      data-testid="side-panel-header"
      className="@container/header flex h-14 shrink-0 items-center justify-between gap-2 border-b border-border/50 px-4"
    >
      <h2 className="min-w-0 truncate font-heading text-[10px] font-bold tracking-widest text-muted-foreground uppercase">
        {page}
      </h2>
      <div className="flex shrink-0 items-center gap-1">
        {page === "projects" ? (
          <HeaderButton title="New Project" onClick={onCreateProject}>
            <Plus className={ICON} />
          </HeaderButton>
        ) : null}
        {page === "collections" ? (
          <>
            <HeaderButton title="New Collection" onClick={onStartCreateCollection}>
              <Plus className={ICON} />
            </HeaderButton>
            <ManageCollections onImport={onImportCollections} onExport={onExportCollections} />
          </>
        ) : null}
        {page === "environments" ? (
          <HeaderButton title="New Environment" onClick={onCreateEnv}>
            <Plus className={ICON} />
          </HeaderButton>
        ) : null}
        <Button variant="ghost" size="icon" className="h-8 w-8" aria-label="Close side panel" onClick={onClose}>
          <X className={ICON} />
        </Button>
      </div>
    </div>
  );
}
