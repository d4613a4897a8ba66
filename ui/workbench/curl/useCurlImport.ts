import { useCallback } from "react";
import { useLatest } from "../../shell/useLatest";
import type { PromptDialogState } from "../../shell/PromptDialog";
import type { ToastOptions } from "../../store/toastOptions";
import type { Request } from "../../store/records";
import { onImportCurl } from "./curlActions";

export interface CurlImportProps {
  request: Request;
  setRequest(request: Request): void;
  setPromptDialog(dialog: PromptDialogState): void;
  notify(notice: ToastOptions): void;
}

/** The root view's "Import cURL" handler; it merges into the request current at confirmation. */
export function useCurlImport(props: CurlImportProps): () => void {
  const latest = useLatest(props);
  return useCallback(
    () =>
      onImportCurl({
        getRequest: () => latest.current.request,
        setRequest: (request) => latest.current.setRequest(request),
        setPromptDialog: (dialog) => latest.current.setPromptDialog(dialog),
        notify: (notice) => latest.current.notify(notice),
      }),
    [latest],
  );
}
