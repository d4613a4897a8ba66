import { ArrowUpRight, FolderOpen, History } from "lucide-react";
import type { Project } from "../../store/records";

export type HomeProject = Pick<Project, "id" | "name" | "collections" | "history">;

export interface RecentProjectsProps {
  projects: HomeProject[];
  onSelectProject: (id: string) => void;
}

function EmptyList() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 py-10 text-center opacity-20">
      <FolderOpen strokeWidth={1} className="h-10 w-10 md:h-12 md:w-12" />
      <p className="text-xs font-medium md:text-sm">
        Your project list looks empty.
        <br />
        Initialize a new one on the left.
      </p>
    </div>
  );
}

function ProjectRow({ project, onSelect }: { project: HomeProject; onSelect: () => void }) {
  return (
    <button
      type="button"
      data-testid="home-project"
      onClick={onSelect}
      className="group flex w-full items-center justify-between gap-4 rounded-2xl border border-white/5 bg-white/[0.02] p-4 text-left transition-colors hover:bg-white/[0.04] md:p-6"
    >
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-bold text-foreground/80 transition-colors group-hover:text-primary md:text-base">
          {project.name}
        </div>
        <div className="mt-1 flex gap-3 whitespace-nowrap text-[8px] font-bold tracking-widest text-foreground/30 uppercase md:gap-4 md:text-[9px]">
          <span className="flex items-center gap-1">
            <FolderOpen className="h-3 w-3" />
            {project.collections.length} Collections
          </span>
          <span className="flex items-center gap-1">
            <History className="h-3 w-3" />
            {project.history.length} Requests
          </span>
        </div>
      </div>
      <div className="flex h-8 w-8 shrink-0 items-center justify-center rounded-xl border border-white/5 bg-background opacity-0 transition-opacity group-hover:opacity-100 md:h-10 md:w-10">
        <ArrowUpRight className="h-4 w-4 text-primary" />
      </div>
    </button>
  );
}

// The panel of all projects, in stored order, each with its counts of
// top-level collections and history entries.
export function RecentProjects({ projects, onSelectProject }: RecentProjectsProps) {
  return (
    <section className="flex max-h-[800px] min-h-[400px] flex-col overflow-hidden rounded-[32px] border border-white/5 bg-white/[0.02] p-6 shadow-2xl md:rounded-[40px] md:p-10 lg:h-[600px]">
      <header className="mb-6 flex items-center justify-between gap-4 md:mb-10">
        <h2 className="flex items-center gap-2 text-lg font-bold tracking-tight md:text-xl">
          <History className="h-4 w-4 text-primary md:h-5 md:w-5" />
          Recent Projects
        </h2>
        <span
          data-testid="project-count"
          className="rounded-full border border-white/5 bg-white/5 px-3 py-1 text-[10px] font-bold tracking-widest text-foreground/40 uppercase"
        >
          {projects.length} Entries
        </span>
      </header>
      <div className="min-h-0 flex-1 space-y-3 overflow-y-auto pr-2">
        {projects.length === 0 ? (
          <EmptyList />
        ) : (
          projects.map((project) => (
            <ProjectRow key={project.id} project={project} onSelect={() => onSelectProject(project.id)} />
          ))
        )}
      </div>
      <footer className="mt-6 border-t border-white/5 pt-6 md:mt-8">
        <p className="text-center text-[9px] font-semibold tracking-widest text-foreground/20 uppercase md:text-[10px]">
          Built for standard workflows
        </p>
      </footer>
    </section>
  );
}
