import { Download, Upload } from "lucide-react";
import type { ReactNode } from "react";
import { Button } from "../Button";

const CARD_BUTTON = "h-10 w-full rounded-xl text-[10px] font-black uppercase";

interface WorkspaceCardProps {
  icon: ReactNode;
  tileClassName: string;
  title: string;
  description: string;
  children: ReactNode;
}

function WorkspaceCard({ icon, tileClassName, title, description, children }: WorkspaceCardProps) {
  return (
    <div className="flex flex-col gap-4 rounded-2xl border bg-secondary/20 p-6">
      <div className={`flex h-10 w-10 items-center justify-center rounded-xl ${tileClassName}`}>{icon}</div>
      <div>
        <h4 className="font-bold">{title}</h4>
        <p className="mt-1 text-xs text-muted-foreground">{description}</p>
      </div>
      {children}
    </div>
  );
}

export interface WorkspaceCardsProps {
  onExportWorkspace: () => void;
  onImportWorkspace: () => void;
}

export function WorkspaceCards({ onExportWorkspace, onImportWorkspace }: WorkspaceCardsProps) {
  return (
    <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
      <WorkspaceCard
        icon={<Download className="h-5 w-5" />}
        tileClassName="bg-primary/10 text-primary"
        title="Export Workspace"
        description="Backup all projects, collections, and environments into a single file."
      >
        <Button variant="primary" className={CARD_BUTTON} onClick={onExportWorkspace}>
          Download JSON
        </Button>
      </WorkspaceCard>
      <WorkspaceCard
        icon={<Upload className="h-5 w-5" />}
        tileClassName="bg-[rgb(249,115,22)]/10 text-[rgb(251,146,60)]"
        title="Import Workspace"
        description="Restore your projects from a previous backup. The projects in the file are added after the ones you have; none is replaced."
      >
        <Button
          variant="secondary"
          className={`${CARD_BUTTON} border-border/50 bg-secondary/40`}
          onClick={onImportWorkspace}
        >
          Select File
        </Button>
      </WorkspaceCard>
    </div>
  );
}
