import { useCallback } from "react";
import { newId } from "../store/ids";
import {
  createProject as createProjectIn,
  deleteProject as deleteProjectIn,
  duplicateProject as duplicateProjectIn,
  findProject,
  renameProject as renameProjectIn,
  selectProject as selectProjectIn,
} from "../store/projects";
import { createDefaultRequest } from "../store/records";
import type { Dialogs } from "./useDialogs";
import { useLatest } from "../shell/useLatest";
import type { Navigation } from "./useNavigation";
import type { RequestState } from "./useRequest";
import type { Settings } from "./useSettings";
import type { WorkspaceState } from "./useWorkspace";

interface ProjectOpsInputs {
  space: WorkspaceState;
  current: RequestState;
  dialogs: Dialogs;
  navigation: Navigation;
  settings: Settings;
}

export function useProjectOps({ space, current, dialogs, navigation, settings }: ProjectOpsInputs) {
  const { setWorkspace } = space;
  const { promptThen, confirmThen } = dialogs;
  const { replaceRequest } = current;
  const { setShowHome, setActivePage } = navigation;
  const latest = useLatest({ workspace: space.workspace, defaultHeaders: settings.defaultHeaders });

  const createProject = useCallback(() => {
    promptThen({ title: "New Project", message: "Project name:", placeholder: "e.g. API Docs" }, (name) => {
      const id = newId();
      setWorkspace((ws) => createProjectIn(ws, id, name));
      replaceRequest(createDefaultRequest(latest.current.defaultHeaders));
      setShowHome(false);
    });
  }, [promptThen, setWorkspace, replaceRequest, setShowHome, latest]);

  // From the home screen and the request bar: select and show the workspace
  // without a side-panel page.
  const selectProject = useCallback(
    (id: string) => {
      setWorkspace((ws) => selectProjectIn(ws, id));
      setShowHome(false);
      setActivePage(null);
    },
    [setWorkspace, setShowHome, setActivePage],
  );

  const renameProject = useCallback(
    (id: string) => {
      const project = findProject(latest.current.workspace, id);
      if (!project) return;
      promptThen({ title: "Rename Project", message: "New name:", defaultValue: project.name }, (name) =>
        setWorkspace((ws) => renameProjectIn(ws, id, name)),
      );
    },
    [promptThen, setWorkspace, latest],
  );

  const duplicateProject = useCallback(
    (id: string) => {
      const copyId = newId();
      setWorkspace((ws) => duplicateProjectIn(ws, id, copyId));
    },
    [setWorkspace],
  );

  const deleteProject = useCallback(
    (id: string, name: string) =>
      confirmThen("Delete Project", `Delete "${name}"?`, () => setWorkspace((ws) => deleteProjectIn(ws, id))),
    [confirmThen, setWorkspace],
  );

  return {
    createProject,
    selectProject,
    setActiveProjectId: space.setActiveProjectId,
    renameProject,
    duplicateProject,
    deleteProject,
  };
}
