import { useCallback } from "react";
import { invokeWithLongText } from "../native/bridge";
import type { ToastOptions } from "../store/toastOptions";
import { useCurlImport } from "../workbench/curl/useCurlImport";
import {
  addKeyValuePair as addRowTo,
  removeKeyValuePair as removeRowFrom,
  updateKeyValuePair as updateRowOf,
  type RowField,
  type RowList,
} from "../store/keyValueRows";
import { useSendFlow } from "../workbench/send/useSendFlow";
import { useSidebarResize } from "../workbench/sidepanel/useSidebarResize";
import type { Dialogs } from "./useDialogs";
import type { RequestState } from "./useRequest";
import type { Settings } from "./useSettings";
import type { WorkspaceState } from "./useWorkspace";

interface WorkbenchOpsInputs {
  space: WorkspaceState;
  current: RequestState;
  dialogs: Dialogs;
  settings: Settings;
  toast: (options: ToastOptions) => string;
}

// The request workbench's operations, bound to the page's state: the send
// flow, the row edits of the current request, the cURL import and the side
// panel's width drag.
export function useWorkbenchOps({ space, current, dialogs, settings, toast }: WorkbenchOpsInputs) {
  const { request, setRequest } = current;

  const send = useSendFlow({
    request,
    setRequest,
    activeVariables: space.activeVariables,
    activeEnv: space.activeEnv,
    // The project the page shows, which is the first one when the selection
    // names none: its history and environment are the ones on screen.
    activeProjectId: space.activeProject?.id ?? "",
    setLoading: current.setLoading,
    setResponse: current.setResponse,
    setHistoryFor: space.setHistoryFor,
    setEnvironmentsFor: space.setEnvironmentsFor,
    setConfirmDialog: dialogs.setConfirmDialog,
    invoke: invokeWithLongText,
  });

  const updateKeyValuePair = useCallback(
    (list: RowList, index: number, field: RowField, value: string | boolean) =>
      setRequest((r) => updateRowOf(r, list, index, field, value)),
    [setRequest],
  );
  const addKeyValuePair = useCallback((list: RowList) => setRequest((r) => addRowTo(r, list)), [setRequest]);
  const removeKeyValuePair = useCallback(
    (list: RowList, index: number) => setRequest((r) => removeRowFrom(r, list, index)),
    [setRequest],
  );

  const onImportCurl = useCurlImport({ request, setRequest, setPromptDialog: dialogs.setPromptDialog, notify: toast });

  const { startResize, stopResize } = useSidebarResize(settings);

  return {
    handleSend: send.handleSend,
    sendRequest: send.sendRequest,
    updateKeyValuePair,
    addKeyValuePair,
    removeKeyValuePair,
    onImportCurl,
    startResize,
    stopResize,
  };
}
