import { useCallback, useEffect, useMemo, useRef } from "react";
import { flushSync } from "react-dom";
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
  // A send's running state is drawn in the next frame, not in the press
  // itself: an answer that comes before that frame is then drawn without
  // first laying out and taking down a state no frame would have shown, and
  // the call's reply does not wait behind that work.
  const runningFrame = useRef<number | null>(null);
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
      setLoading: (loading) => {
        if (runningFrame.current !== null) cancelAnimationFrame(runningFrame.current);
        runningFrame.current = null;
        if (!loading) {
          latest.current.setLoading(false);
          return;
        }
        runningFrame.current = requestAnimationFrame(() => {
          runningFrame.current = null;
          // In place before this frame is laid out and painted.
          flushSync(() => latest.current.setLoading(true));
        });
      },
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
    handleSend: useCallback(() => {
      // Until its running state is drawn, a send is under way behind a Send
      // button that still looks pressable; it takes no second press then,
      // as it takes none once drawn as disabled.
      if (runningFrame.current === null) handleSend(deps);
    }, [deps]),
    sendRequest: useCallback(() => sendRequest(deps), [deps]),
  };
}
