import { Box, Plus, Trash2 } from "lucide-react";
import { memo } from "react";
import { joinClassNames } from "../../shell/classNames";
import type { Project } from "../../store/records";
import { PickerButton } from "./PickerButton";
import { usePickerMenu } from "./usePickerMenu";

export type PickerProject = Pick<Project, "id" | "name" | "collections">;

export interface ProjectPickerProps {
  projects: PickerProject[];
  activeProjectId: string;
  onSelectProject: (id: string) => void;
  onCreateProject: () => void;
  onDeleteProject: (id: string, name: string) => void;
}

export const ProjectPicker = memo(function ProjectPicker({
  projects,
  activeProjectId,
  onSelectProject,
  onCreateProject,
  onDeleteProject,
}: ProjectPickerProps) {
  const { open, toggle, close, blockRef } = usePickerMenu<HTMLDivElement>();
  const current = projects.find((project) => project.id === activeProjectId) ?? projects[0];
  // The last project cannot be deleted from here, so no row offers it then.
  const deletable = projects.length > 1;

  return (
    <div ref={blockRef} className="relative min-w-0">
      <PickerButton
        icon={<Box className="h-4 w-4" />}
        label="Active Project"
        value={current ? current.name : "Select Project"}
        open={open}
        onClick={toggle}
        className="max-w-[280px] min-w-[200px] @max-[440px]/bar:min-w-0"
      />
      {open && (
        <div className="absolute top-full left-0 z-50 mt-2 w-72 overflow-hidden rounded-xl border border-border bg-popover shadow-2xl">
          <div className="flex items-center justify-between border-b border-border/50 px-3 py-2">
            <span className="text-[9px] font-black uppercase tracking-widest text-muted-foreground">Your Projects</span>
            <button
              type="button"
              aria-label="New Project"
              onClick={() => {
                onCreateProject();
                close();
              }}
              className="flex h-6 w-6 items-center justify-center rounded-md text-muted-foreground hover:bg-primary/10 hover:text-primary"
            >
              <Plus className="h-3.5 w-3.5" />
            </button>
          </div>
          <ul className="max-h-64 overflow-y-auto p-1">
            {projects.map((project) => {
              const active = project.id === activeProjectId;
              return (
                <li
                  key={project.id}
                  data-testid="project-row"
                  aria-current={active ? "true" : undefined}
                  className={joinClassNames(
                    "group flex items-center gap-2 rounded-lg pr-1",
                    active ? "bg-primary/10" : "hover:bg-secondary/50",
                  )}
                >
                  <button
                    type="button"
                    onClick={() => {
                      onSelectProject(project.id);
                      close();
                    }}
                    className="flex min-w-0 flex-1 items-center gap-2 px-2 py-2 text-left"
                  >
                    <span className="flex min-w-0 flex-1 flex-col">
                      <span
                        className={joinClassNames(
                          "truncate text-xs font-bold",
                          active ? "text-primary" : "text-foreground",
                        )}
                      >
                        {project.name}
                      </span>
                      <span className="text-[10px] text-muted-foreground">
                        {project.collections.length} Collections
                      </span>
                    </span>
                    {active && <span aria-hidden="true" className="h-1.5 w-1.5 shrink-0 rounded-full bg-primary" />}
                  </button>
                  {deletable && (
                    <button
                      type="button"
                      title="Delete Project"
                      onClick={() => onDeleteProject(project.id, project.name)}
                      className="flex h-7 w-7 shrink-0 items-center justify-center rounded-md text-muted-foreground opacity-0 transition-opacity group-hover:opacity-100 hover:bg-destructive/10 hover:text-destructive focus-visible:opacity-100"
                    >
                      <Trash2 className="h-3.5 w-3.5" />
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </div>
  );
});
