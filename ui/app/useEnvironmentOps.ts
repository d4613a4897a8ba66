import { useCallback } from "react";
import {
  addVariable as addVariableTo,
  createEnvironment as createEnvironmentIn,
  deleteEnvironment as deleteEnvironmentIn,
  deleteVariable as deleteVariableFrom,
  renameVariable as renameVariableIn,
  setActiveEnv as setActiveEnvIn,
  setEnvironment as setEnvironmentIn,
  updateVariable as updateVariableIn,
} from "../store/environments";
import { NO_ENVIRONMENT, type Environment } from "../store/records";
import type { Dialogs } from "./useDialogs";
import { useLatest } from "../shell/useLatest";
import type { WorkspaceState } from "./useWorkspace";

export function useEnvironmentOps(space: WorkspaceState, dialogs: Dialogs) {
  const { setWorkspace, setEnvironments } = space;
  const { promptThen, confirmThen } = dialogs;
  const latest = useLatest(space.environments);

  const setActiveEnv = useCallback((name: string) => setWorkspace((ws) => setActiveEnvIn(ws, name)), [setWorkspace]);

  const createEnvironment = useCallback(() => {
    promptThen({ title: "New Environment", message: "Environment name:", placeholder: "e.g. Staging" }, (name) =>
      setWorkspace((ws) => createEnvironmentIn(ws, name)),
    );
  }, [promptThen, setWorkspace]);

  const deleteEnvironment = useCallback(
    (name: string) => {
      if (name === NO_ENVIRONMENT) return;
      confirmThen("Delete Environment", `Delete "${name}"?`, () => setWorkspace((ws) => deleteEnvironmentIn(ws, name)));
    },
    [confirmThen, setWorkspace],
  );

  const setEnvironment = useCallback(
    (name: string, variables: Environment) => setEnvironments((envs) => setEnvironmentIn(envs, name, variables)),
    [setEnvironments],
  );
  const updateVariable = useCallback(
    (env: string, variable: string, value: string) =>
      setEnvironments((envs) => updateVariableIn(envs, env, variable, value)),
    [setEnvironments],
  );
  const deleteVariable = useCallback(
    (env: string, variable: string) => setEnvironments((envs) => deleteVariableFrom(envs, env, variable)),
    [setEnvironments],
  );
  const addVariable = useCallback(
    (env: string) => setEnvironments((envs) => addVariableTo(envs, env)),
    [setEnvironments],
  );

  // Answers false, changing nothing, when another variable has the new name.
  const renameVariable = useCallback(
    (env: string, from: string, to: string): boolean => {
      if (from !== to && latest.current.get(env)?.has(to)) return false;
      setEnvironments((envs) => renameVariableIn(envs, env, from, to));
      return true;
    },
    [setEnvironments, latest],
  );

  return {
    setActiveEnv,
    createEnvironment,
    deleteEnvironment,
    setEnvironment,
    updateVariable,
    deleteVariable,
    addVariable,
    renameVariable,
  };
}
