import { ArrowUpDown, Download, Plus, Upload, X } from "lucide-react";
import { useCallback, useRef, useState, type ReactNode } from "react";
import { Button } from "../../shell/Button";
import { joinClassNames } from "../../shell/classNames";
import { Menu, MenuItem } from "./Menu";
import { useOutsidePress } from "./useOutsidePress";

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

function HeaderButton({ title, onClick, children }: { title: string; onClick: () => void; children: ReactNode }) {
  return (
    <Button variant="ghost" size="icon" className="h-8 w-8" title={title} onClick={onClick}>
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
        className={joinClassNames("h-8 w-8", open && "bg-secondary text-primary")}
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
    <div data-testid="side-panel-header" className="flex h-14 shrink-0 items-center justify-between border-b border-border/50 px-4">
      <h2 className="font-heading text-[10px] font-bold tracking-widest text-muted-foreground uppercase">{page}</h2>
      <div className="flex items-center gap-1">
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
