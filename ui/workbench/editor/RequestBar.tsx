import { memo, useMemo } from "react";
import { EnvironmentPicker } from "../nav/EnvironmentPicker";
import { ProjectPicker, type PickerProject, type ProjectPickerProps } from "../nav/ProjectPicker";
import type { Environments, Request } from "../../store/records";
import type { MethodCasing } from "./methods";
import { SendButton } from "./SendButton";
import { UrlBox } from "./UrlBox";

export interface RequestBarProps {
  projects: ProjectPickerProps["projects"];
  activeProjectId: string;
  onSelectProject: (id: string) => void;
  onCreateProject: () => void;
  onDeleteProject: (id: string, name: string) => void;
  environments: Environments;
  activeEnv: string;
  setActiveEnv: (name: string) => void;
  request: Request;
  setRequest: (request: Request) => void;
  handleSend: () => void;
  loading: boolean;
  methodCasing: MethodCasing;
  onImportCurl: () => void;
}

// The list handed the project picker last time while nothing it shows (ids,
// names, counts of collections) has changed: every keystroke in a saved
// request writes a new project list, whose rows read the same.
function usePickerProjects(projects: PickerProject[]): PickerProject[] {
  const shown = JSON.stringify(projects.map((p) => [p.id, p.name, p.collections.length]));
  // eslint-disable-next-line react-hooks/exhaustive-deps -- keyed by what the picker shows, not by the list's identity
  return useMemo(() => projects, [shown]);
}

export const RequestBar = memo(function RequestBar(props: RequestBarProps) {
  const { request, setRequest, methodCasing, onImportCurl, environments } = props;
  // The same list while the environments stay, so the picker is not drawn
  // again for every keystroke in the URL box.
  const environmentNames = useMemo(() => [...environments.keys()], [environments]);
  const pickerProjects = usePickerProjects(props.projects);
  return (
    // Beside an open side panel the bar can be narrower than its parts at
    // their least widths; the URL box and the Send button then move together
    // onto a row of their own, and the button below the box when even that
    // row is too narrow, instead of being pushed out of the window. The two
    // pickers stay on one row, and in the narrowest bar give up their least
    // widths and shorten their names.
    <header className="glass-header @container/bar flex flex-wrap items-center gap-3 px-4 py-3">
      <div className="flex min-w-0 max-w-full items-center gap-3">
        <ProjectPicker
          projects={pickerProjects}
          activeProjectId={props.activeProjectId}
          onSelectProject={props.onSelectProject}
          onCreateProject={props.onCreateProject}
          onDeleteProject={props.onDeleteProject}
        />
        <span className="h-6 w-px shrink-0 bg-border" />
        <EnvironmentPicker environments={environmentNames} activeEnv={props.activeEnv} onSelect={props.setActiveEnv} />
      </div>
      {/* At least the URL box's 300 pixels, a gap and the widest Send label,
          or the whole row where that is less. */}
      <div className="flex min-w-[min(100%,500px)] flex-[1_1_0%] flex-wrap items-center justify-end gap-3">
        <UrlBox request={request} setRequest={setRequest} methodCasing={methodCasing} onImportCurl={onImportCurl} />
        <SendButton method={request.method} loading={props.loading} onSend={props.handleSend} />
      </div>
    </header>
  );
});
