import { Clock, Copy, Folder, Pencil, Trash2 } from "lucide-react";
import type { Project } from "../../store/records";
import { joinClassNames } from "../../shell/classNames";
import { RowAction } from "../../shell/RowAction";

export interface ProjectListProps {
  projects: Project[];
  activeProjectId: string;
  onSelectProject: (projectId: string) => void;
  onDeleteProject: (projectId: string, projectName: string) => void;
  onRenameProject: (projectId: string) => void;
  onDuplicateProject: (projectId: string) => void;
}

function count(list: unknown): number {
  return Array.isArray(list) ? list.length : 0;
}

export function ProjectList({
  projects,
  activeProjectId,
  onSelectProject,
  onDeleteProject,
  onRenameProject,
  onDuplicateProject,
}: ProjectListProps) {
  return (
    <div className="flex flex-col gap-2">
      {projects.map((project, index) => {
        const selected = project.id === activeProjectId;
        // The selected project and the last one left cannot be deleted here.
        const deletable = !selected && projects.length > 1;
        return (
          <div
            key={index}
            data-testid="project-card"
            className={joinClassNames(
              "group flex cursor-pointer items-center gap-2 rounded-xl border p-3 transition-colors",
              selected ? "border-primary bg-primary/5" : "border-border/50 hover:bg-secondary/40",
            )}
            onClick={() => onSelectProject(project.id)}
          >
            <div className="min-w-0 flex-1">
              <div className="truncate text-sm font-bold">{project.name}</div>
              {/* In the narrowest panel the room left beside the row's buttons
                  takes one counter a line. */}
              <div className="mt-1 flex flex-wrap items-center gap-x-3 gap-y-0.5 text-[10px] text-muted-foreground">
                <span className="flex items-center gap-1">
                  <Folder className="h-3 w-3" aria-label="collections" />
                  {count(project.collections)}
                </span>
                <span className="flex items-center gap-1">
                  <Clock className="h-3 w-3" aria-label="history entries" />
                  {count(project.history)}
                </span>
              </div>
            </div>
            <div className="flex shrink-0 items-center gap-0.5">
              <RowAction label="Rename project" onPress={() => onRenameProject(project.id)}>
                <Pencil className="h-3.5 w-3.5" />
              </RowAction>
              <RowAction label="Duplicate project" onPress={() => onDuplicateProject(project.id)}>
                <Copy className="h-3.5 w-3.5" />
              </RowAction>
              {deletable ? (
                <RowAction
                  label="Delete project"
                  className="hover:text-destructive"
                  onPress={() => onDeleteProject(project.id, project.name)}
                >
                  <Trash2 className="h-3.5 w-3.5" />
                </RowAction>
              ) : null}
            </div>
          </div>
        );
      })}
    </div>
  );
}
