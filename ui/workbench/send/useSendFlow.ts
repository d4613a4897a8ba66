import { useCallback, useMemo } from "react";
import type {
  ConfirmDialogRecord,
  Environment,
  Environments,
  HistoryEntry,
  Invoke,
  Request,
  ShownResponse,
} from "../types";
import { newId } from "./ids";
import { useLatest } from "./useLatest";
import { createReindenter, type Reindenter } from "./reindent";
import { createScriptRunner, type ScriptRunner } from "./scriptRunner";
import { handleSend, sendRequest, type SendFlowDeps } from "./sendFlow";

/** The root view's state and operations the send flow works with. */
export interface SendFlowProps {
  request: Request;
  setRequest(request: Request): void;
  activeVariables: Environment;
  activeEnv: string;
  activeProjectId: string;
  setLoading(loading: boolean): void;
  setResponse(response: ShownResponse | null): void;
  setHistoryFor(projectId: string, update: (history: HistoryEntry[]) => HistoryEntry[]): void;
  setEnvironmentsFor(projectId: string, update: (environments: Environments) => Environments): void;
  setConfirmDialog(dialog: ConfirmDialogRecord): void;
  invoke: Invoke;
  /** Replacements for the page's own services, for tests. */
  runScript?: ScriptRunner;
  reindent?: Reindenter;
  sleep?(ms: number): Promise<void>;
}

export interface SendFlow {
  handleSend(): void;
  sendRequest(): Promise<void>;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function useSendFlow(props: SendFlowProps): SendFlow {
  const latest = useLatest(props);
  const services = useMemo(
    () => ({ runScript: createScriptRunner(), reindent: createReindenter() }),
    [],
  );

  const deps = useMemo<SendFlowDeps>(
    () => ({
      getRequest: () => latest.current.request,
      setRequest: (request) => latest.current.setRequest(request),
      getActiveVariables: () => latest.current.activeVariables,
      getActiveEnv: () => latest.current.activeEnv,
      getActiveProjectId: () => latest.current.activeProjectId,
      setLoading: (loading) => latest.current.setLoading(loading),
      setResponse: (response) => latest.current.setResponse(response),
      setHistoryFor: (projectId, update) => latest.current.setHistoryFor(projectId, update),
      setEnvironmentsFor: (projectId, update) => latest.current.setEnvironmentsFor(projectId, update),
      setConfirmDialog: (dialog) => latest.current.setConfirmDialog(dialog),
      invoke: (command, args) => latest.current.invoke(command, args),
      runScript: (run) => (latest.current.runScript ?? services.runScript)(run),
      reindent: (body) => (latest.current.reindent ?? services.reindent)(body),
      sleep: (ms) => (latest.current.sleep ?? sleep)(ms),
      now: () => Date.now(),
      newId,
      logError: (...data) => console.error(...data),
    }),
    [latest, services],
  );

  return {
    handleSend: useCallback(() => handleSend(deps), [deps]),
    sendRequest: useCallback(() => sendRequest(deps), [deps]),
  };
}
