import { Plus, Settings, SquareArrowOutUpRight, Terminal, Zap } from "lucide-react";
import { windowDragMarker } from "../../native/window";
import { Button } from "../Button";
import { Logo } from "../Logo";
import { CapabilityRow } from "./CapabilityRow";
import { RecentProjects, type HomeProject } from "./RecentProjects";
import { PAGE_VERSION } from "./version";

export interface HomeScreenProps {
  projects: HomeProject[];
  onSelectProject: (id: string) => void;
  onCreateProject: () => void;
  onOpenSettings: () => void;
  onOpenDocs: () => void;
}

const SECONDARY_ACTION =
  "h-12 rounded-xl border border-white/5 bg-white/[0.02] text-[10px] font-semibold tracking-[0.1em] uppercase gap-2";

export function HomeScreen({
  projects,
  onSelectProject,
  onCreateProject,
  onOpenSettings,
  onOpenDocs,
}: HomeScreenProps) {
  return (
    <div className="fixed inset-0 z-40 flex flex-col items-center overflow-y-auto bg-background p-6 md:p-12">
      <div {...windowDragMarker} className="fixed inset-x-0 top-0 z-50 h-10" />
      <div
        aria-hidden="true"
        className="pointer-events-none fixed top-1/2 left-1/2 h-[300px] w-[300px] -translate-x-1/2 -translate-y-1/2 rounded-full bg-primary/5 blur-[80px] md:h-[600px] md:w-[600px] md:blur-[120px]"
      />
      {/* Auto margins centre the content from 1024 pixels without pushing its
          top out of reach when it is taller than the window. */}
      <div className="relative w-full max-w-5xl lg:my-auto">
        <div className="my-12 grid grid-cols-1 items-center gap-8 md:gap-16 lg:grid-cols-12">
          <div className="flex flex-col gap-8 md:gap-12 lg:col-span-5">
            <div className="flex flex-col gap-4">
              <Logo
                variant="box"
                showText={false}
                className="items-start"
                iconClassName="h-14 w-14 rounded-2xl md:h-16 md:w-16"
              />
              <div className="flex items-baseline gap-3">
                <h1 className="text-3xl font-bold tracking-tight text-foreground md:text-4xl">Quorvell</h1>
                <span className="text-[10px] font-medium text-primary/40 md:text-sm">v{PAGE_VERSION}</span>
              </div>
              <p className="max-w-sm text-sm leading-relaxed font-medium text-foreground/50 md:text-base">
                The refined, high-performance API client built for modern standard.
              </p>
            </div>

            <div className="flex flex-col gap-4">
              <Button
                size="lg"
                onClick={onCreateProject}
                className="h-14 w-full gap-3 rounded-2xl bg-primary/90 text-xs font-bold tracking-[0.1em] uppercase shadow-xl shadow-primary/10"
              >
                <Plus className="h-4 w-4" />
                Create Project
              </Button>
              <div className="grid grid-cols-2 gap-4">
                <Button variant="secondary" onClick={onOpenSettings} className={SECONDARY_ACTION}>
                  <Settings className="h-3.5 w-3.5" />
                  Settings
                </Button>
                <Button variant="secondary" onClick={onOpenDocs} className={SECONDARY_ACTION}>
                  <SquareArrowOutUpRight className="h-3.5 w-3.5" />
                  Documentation
                </Button>
              </div>
            </div>

            <div data-testid="capabilities" className="hidden flex-col gap-6 border-t border-white/5 pt-8 sm:flex">
              <h2 className="text-[10px] font-bold tracking-[0.2em] text-foreground/30 uppercase">Capabilities</h2>
              <CapabilityRow
                icon={<Zap className="text-[rgb(52,211,153)]" />}
                title="Native Speed"
                desc="No lag between your keystroke and the answer."
              />
              <CapabilityRow
                icon={<Terminal className="text-[rgb(251,146,60)]" />}
                title="cURL Protocol"
                desc="Seamless import/export for terminal lovers."
              />
            </div>
          </div>

          <div className="lg:col-span-7">
            <RecentProjects projects={projects} onSelectProject={onSelectProject} />
          </div>
        </div>
      </div>
    </div>
  );
}
