import { useCallback, useEffect, useMemo, useState } from "react";
import { frozenInDevelopment } from "../store/frozenRecords";
import type { Environments, Folder, HistoryEntry } from "../store/records";
import { writeBackRequest } from "../store/writeBack";
import {
  activeEnvOf,
  activeProjectOf,
  collectionsOf,
  environmentsOf,
  historyOf,
  setCollections as setCollectionsOf,
  setEnvironments as setEnvironmentsOf,
  setEnvironmentsFor as setEnvironmentsOfProject,
  setHistory as setHistoryOf,
  setHistoryFor as setHistoryOfProject,
  updateActiveProject as updateActiveProjectOf,
  variablesOf,
  type Update,
  type Workspace,
} from "../store/workspace";
import type { Project } from "../store/records";
import type { RequestState } from "./useRequest";

export function useWorkspace(current: RequestState) {
  const [workspace, setHeld] = useState<Workspace>({ projects: [], activeProjectId: "" });
  // Every workspace the page holds is frozen through in development builds
  // and tests, so a change in place throws (frozenRecords.ts).
  const setWorkspace = useCallback(
    (update: Update<Workspace>) =>
      setHeld((ws) => frozenInDevelopment(typeof update === "function" ? update(ws) : update)),
    [],
  );
  const { projects, activeProjectId } = workspace;

  const activeProject = useMemo(() => activeProjectOf(projects, activeProjectId), [projects, activeProjectId]);
  const environments = useMemo(() => environmentsOf(activeProject), [activeProject]);
  const activeEnv = activeEnvOf(activeProject);
  const activeVariables = useMemo(() => variablesOf(environments, activeEnv), [environments, activeEnv]);

  const updateActiveProject = useCallback(
    (patch: Partial<Project>) => setWorkspace((ws) => updateActiveProjectOf(ws, patch)),
    [setWorkspace],
  );
  const setCollections = useCallback(
    (update: Update<Folder[]>) => setWorkspace((ws) => setCollectionsOf(ws, update)),
    [setWorkspace],
  );
  const setHistory = useCallback(
    (update: Update<HistoryEntry[]>) => setWorkspace((ws) => setHistoryOf(ws, update)),
    [setWorkspace],
  );
  const setEnvironments = useCallback(
    (update: Update<Environments>) => setWorkspace((ws) => setEnvironmentsOf(ws, update)),
    [setWorkspace],
  );
  const setHistoryFor = useCallback(
    (projectId: string, update: Update<HistoryEntry[]>) =>
      setWorkspace((ws) => setHistoryOfProject(ws, projectId, update)),
    [setWorkspace],
  );
  const setEnvironmentsFor = useCallback(
    (projectId: string, update: Update<Environments>) =>
      setWorkspace((ws) => setEnvironmentsOfProject(ws, projectId, update)),
    [setWorkspace],
  );
  const setActiveProjectId = useCallback(
    (id: string) => setWorkspace((ws) => (ws.activeProjectId === id ? ws : { ...ws, activeProjectId: id })),
    [setWorkspace],
  );

  // An edited request saves itself into the records that carry its id.
  const { request, requestSourceId } = current;
  useEffect(() => {
    // The request's state is its own (useRequest): it is copied into the
    // records of its project once an edit has rendered. The write-back finds
    // nothing to change for a request they already hold, so it settles in
    // one more render.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setWorkspace((ws) => writeBackRequest(ws, request, requestSourceId));
  }, [setWorkspace, request, requestSourceId, activeProjectId]);

  return {
    workspace,
    setWorkspace,
    projects,
    activeProjectId,
    setActiveProjectId,
    activeProject,
    collections: collectionsOf(activeProject),
    history: historyOf(activeProject),
    environments,
    activeEnv,
    activeVariables,
    updateActiveProject,
    setCollections,
    setHistory,
    setEnvironments,
    setHistoryFor,
    setEnvironmentsFor,
  };
}

export type WorkspaceState = ReturnType<typeof useWorkspace>;
