import { useCallback, useEffect, useMemo } from "react";
import type { Environment, Request } from "../../store/records";
import { newId } from "../../store/ids";
import { useLatest } from "../../shell/useLatest";
import { createReindenter } from "./reindent";
import { createScriptRunner } from "./scriptRunner";
import { handleSend, sendRequest, type SendFlowDeps } from "./sendFlow";

type ForwardedOperation =
  "setRequest" | "setLoading" | "setResponse" | "setHistoryFor" | "setEnvironmentsFor" | "setConfirmDialog" | "invoke";

/** The root view's state and operations the send flow works with. */
export type SendFlowProps = Pick<SendFlowDeps, ForwardedOperation> &
  // Replacements for the page's own services, for tests.
  Partial<Pick<SendFlowDeps, "runScript" | "reindent" | "sleep">> & {
    request: Request;
    activeVariables: Environment;
    activeEnv: string;
    /** The id of the project the page shows as active. */
    activeProjectId: string;
  };

export interface SendFlow {
  handleSend(): void;
  sendRequest(): Promise<void>;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// The re-indenting worker starts once the page has settled, not with the first large answer.
const REINDENTER_START_MS = 1000;

export function useSendFlow(props: SendFlowProps): SendFlow {
  const latest = useLatest(props);
  const services = useMemo(() => ({ runScript: createScriptRunner(), reindent: createReindenter() }), []);
  useEffect(() => {
    const timer = setTimeout(() => services.reindent.prepare(), REINDENTER_START_MS);
    return () => clearTimeout(timer);
  }, [services]);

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
